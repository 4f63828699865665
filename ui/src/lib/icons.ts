// icons.ts — the one map from the interface's glyph names to icon components. Keys are the
// icon set's own names in camelCase (so `<icons.eyeOff />` works), sorted; one import per glyph.
// The glyphs draw in currentColor and are hidden from assistive technology unless labelled.
import type { Component } from "svelte";
import type { LucideProps } from "@lucide/svelte";
import Check from "@lucide/svelte/icons/check";
import CircleCheck from "@lucide/svelte/icons/circle-check";
import CircleCheckBig from "@lucide/svelte/icons/circle-check-big";
import CirclePlus from "@lucide/svelte/icons/circle-plus";
import CircleQuestionMark from "@lucide/svelte/icons/circle-question-mark";
import Clock from "@lucide/svelte/icons/clock";
import Copy from "@lucide/svelte/icons/copy";
import CreditCard from "@lucide/svelte/icons/credit-card";
import Download from "@lucide/svelte/icons/download";
import ExternalLink from "@lucide/svelte/icons/external-link";
import Eye from "@lucide/svelte/icons/eye";
import EyeOff from "@lucide/svelte/icons/eye-off";
import IdCard from "@lucide/svelte/icons/id-card";
import Info from "@lucide/svelte/icons/info";
import Key from "@lucide/svelte/icons/key";
import KeyRound from "@lucide/svelte/icons/key-round";
import Landmark from "@lucide/svelte/icons/landmark";
import Lock from "@lucide/svelte/icons/lock";
import NotebookPen from "@lucide/svelte/icons/notebook-pen";
import PenLine from "@lucide/svelte/icons/pen-line";
import Plus from "@lucide/svelte/icons/plus";
import RefreshCw from "@lucide/svelte/icons/refresh-cw";
import ScrollText from "@lucide/svelte/icons/scroll-text";
import Search from "@lucide/svelte/icons/search";
import SearchX from "@lucide/svelte/icons/search-x";
import Server from "@lucide/svelte/icons/server";
import Settings from "@lucide/svelte/icons/settings";
import Shield from "@lucide/svelte/icons/shield";
import ShieldCheck from "@lucide/svelte/icons/shield-check";
import ShieldExclamationPoint from "@lucide/svelte/icons/shield-exclamation-point";
import Smartphone from "@lucide/svelte/icons/smartphone";
import Trash from "@lucide/svelte/icons/trash";
import TriangleExclamationPoint from "@lucide/svelte/icons/triangle-exclamation-point";
import Umbrella from "@lucide/svelte/icons/umbrella";
import Upload from "@lucide/svelte/icons/upload";
import User from "@lucide/svelte/icons/user";
import Wallet from "@lucide/svelte/icons/wallet";
import WandSparkles from "@lucide/svelte/icons/wand-sparkles";
import Wifi from "@lucide/svelte/icons/wifi";
import X from "@lucide/svelte/icons/x";

export type Glyph = Component<LucideProps>;

export const icons = {
  check: Check, // a check mark
  circleCheck: CircleCheck, // a check mark in a circle
  circleCheckBig: CircleCheckBig, // a large check mark breaking out of an open circle
  circlePlus: CirclePlus, // a plus sign in a circle
  circleQuestionMark: CircleQuestionMark, // a question mark in a circle
  clock: Clock, // a clock face
  copy: Copy, // two overlapping sheets
  creditCard: CreditCard, // a payment card
  download: Download, // an arrow down into a tray
  externalLink: ExternalLink, // an arrow leaving a box
  eye: Eye, // an open eye
  eyeOff: EyeOff, // an eye struck through
  idCard: IdCard, // an identity card with a portrait
  info: Info, // a letter i in a circle
  key: Key, // a key
  keyRound: KeyRound, // a key with a ring-shaped bow
  landmark: Landmark, // a building with columns
  lock: Lock, // a closed padlock
  notebookPen: NotebookPen, // a notebook with a pen
  penLine: PenLine, // a pen writing on a line
  plus: Plus, // a plus sign
  refreshCw: RefreshCw, // two arrows chasing each other in a circle
  scrollText: ScrollText, // a scroll with lines of text
  search: Search, // a magnifying glass
  searchX: SearchX, // a magnifying glass with a cross
  server: Server, // a stack of server units
  settings: Settings, // a gear wheel
  shield: Shield, // a plain shield
  shieldAlert: ShieldExclamationPoint, // a shield with an exclamation mark
  shieldCheck: ShieldCheck, // a shield with a check mark
  smartphone: Smartphone, // a mobile phone
  trash: Trash, // a waste bin
  triangleAlert: TriangleExclamationPoint, // a warning triangle with an exclamation mark
  umbrella: Umbrella, // an umbrella
  upload: Upload, // an arrow up out of a tray
  user: User, // a person, head and shoulders
  wallet: Wallet, // a wallet
  wandSparkles: WandSparkles, // a magic wand with sparkles
  wifi: Wifi, // a wireless signal
  x: X, // a cross
} satisfies Record<string, Glyph>;

export type IconName = keyof typeof icons;

/** The glyph for an icon word from outside ("key-round", a template's icon); the plain shield when unknown. */
export function iconFor(word: string): Glyph {
  const key = word.replace(/-([a-z])/g, (_, letter: string) => letter.toUpperCase());
  return Object.hasOwn(icons, key) ? icons[key as IconName] : icons.shield;
}
