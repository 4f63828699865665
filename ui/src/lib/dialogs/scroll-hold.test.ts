import { describe, expect, it } from "vitest";
import { holdScrollAreas } from "./scroll-hold";

function page() {
  const root = document.createElement("div");
  root.innerHTML = `<div class="items-list"></div><div class="right-pane"><div class="detail-pane-body"></div></div><div class="row"></div>`;
  const held = () => [...root.querySelectorAll(".scroll-held")].map((area) => area.className.split(" ")[0]);
  return { root, held };
}

const ALL = ["items-list", "right-pane", "detail-pane-body"];

// Each case takes holds (by number) and lets some go (by the number of the hold), in order.
const CASES: { name: string; steps: ({ hold: number } | { release: number })[]; held: string[]; classic?: boolean }[] = [
  { name: "with classic scroll bars nothing is held", steps: [{ hold: 0 }], held: [], classic: true },
  { name: "one hold holds every scroll area and nothing else", steps: [{ hold: 0 }], held: ALL },
  { name: "its release lets them go", steps: [{ hold: 0 }, { release: 0 }], held: [] },
  { name: "a hold beneath another keeps them held", steps: [{ hold: 0 }, { hold: 1 }, { release: 1 }], held: ALL },
  { name: "the lower one released first still leaves the upper", steps: [{ hold: 0 }, { hold: 1 }, { release: 0 }], held: ALL },
  { name: "a release called twice counts once", steps: [{ hold: 0 }, { hold: 1 }, { release: 1 }, { release: 1 }], held: ALL },
  { name: "the last release lets them go", steps: [{ hold: 0 }, { hold: 1 }, { release: 0 }, { release: 1 }], held: [] },
];

describe("holdScrollAreas", () => {
  it.each(CASES)("$name", ({ steps, held: expected, classic = false }) => {
    const { root, held } = page();
    const releases: (() => void)[] = [];
    for (const step of steps) {
      if ("hold" in step) releases[step.hold] = holdScrollAreas(root, !classic);
      else releases[step.release]();
    }
    expect(held()).toEqual(expected);
    for (const release of releases) release();
    expect(held()).toEqual([]);
  });
});
