// seed-data.ts — realistic item inputs for seeded vaults: deterministic, 10-40 character texts.
import type { ItemInput } from "../src/lib/api/types";

const SERVICES = [
  "Northwind Mail", "Bluebird Bank", "Harbor Cloud Storage", "Quartz Photo Library", "Maple Street Library",
  "Evergreen Health Portal", "Copperline Internet", "Orbit Travel Rewards", "Saffron Grocery Club",
  "Granite Ridge Credit Union", "Lumen Streaming", "Pinecone Code Hosting", "Atlas Tax Office", "Juniper Energy",
];
const PEOPLE = ["amara.okafor", "lukas.brandt", "mei.tanaka", "sofia.rossi", "tomas.novak", "ines.duarte", "yusuf.demir"];
const DOMAINS = ["example.com", "mail.example.org", "post.example.net"];

/** The n-th seeded login: distinct titles, a username, a url, a password. */
export function seededLogin(n: number): ItemInput {
  const service = SERVICES[n % SERVICES.length];
  const person = PEOPLE[(n * 7) % PEOPLE.length];
  const number = String(n + 1).padStart(5, "0");
  return {
    kind: "password",
    title: `${service} ${number}`,
    username: `${person}${n % 100}@${DOMAINS[n % DOMAINS.length]}`,
    password: `Seeded-${number}-${(n * 2654435761) % 100000}-pass`,
    url: `https://${service.toLowerCase().replace(/ /g, "-")}.example.com/login`,
  };
}

export function seededLogins(count: number): ItemInput[] {
  return Array.from({ length: count }, (_, n) => seededLogin(n));
}
