import { afterEach, describe, expect, it } from "vitest";
import { releaseFocusWithin } from "./focus-release";

describe("releaseFocusWithin", () => {
  afterEach(() => document.body.replaceChildren());

  function page() {
    document.body.innerHTML = `<form id="form"><input id="inside" value="typed text"></form><input id="outside" value="other text">`;
    const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
    return { form: byId("form"), inside: byId("inside"), outside: byId("outside") };
  }

  it("drops the selection, then the focus, when the focus is inside the container", () => {
    const { form, inside } = page();
    inside.focus();
    document.getSelection()!.selectAllChildren(form);
    // The selection goes first: a field that loses the focus with the caret still in it has the
    // engine move the selection into the page.
    let rangesAtBlur = -1;
    inside.addEventListener("blur", () => (rangesAtBlur = document.getSelection()!.rangeCount));
    releaseFocusWithin(form);
    expect(rangesAtBlur).toBe(0);
    expect(document.activeElement).toBe(document.body);
    expect(document.getSelection()!.rangeCount).toBe(0);
  });

  const KEPT: { name: string; container: (p: ReturnType<typeof page>) => Element | null | undefined }[] = [
    { name: "the focus outside the container", container: (p) => p.form },
    { name: "no container (the form not in the page yet)", container: () => undefined },
  ];
  for (const c of KEPT) {
    it(`leaves the focus and the selection alone with ${c.name}`, () => {
      const p = page();
      p.outside.focus();
      document.getSelection()!.selectAllChildren(document.body);
      releaseFocusWithin(c.container(p));
      expect(document.activeElement).toBe(p.outside);
      expect(document.getSelection()!.rangeCount).toBe(1);
    });
  }
});
