import { afterEach, describe, expect, it } from "vitest";
import { releaseFocusWithin } from "./focus-release";

describe("releaseFocusWithin", () => {
  afterEach(() => document.body.replaceChildren());

  function page() {
    document.body.innerHTML = `<form id="form"><input id="inside" value="typed text"></form><input id="outside" value="other text">`;
    const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
    return { form: byId("form"), inside: byId("inside"), outside: byId("outside") };
  }

  it("drops the focus and the selection held inside the container", () => {
    const { form, inside } = page();
    inside.focus();
    document.getSelection()!.selectAllChildren(form);
    releaseFocusWithin(form);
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
