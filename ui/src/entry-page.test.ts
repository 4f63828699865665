// The entry page: its structure, and its inline theme script run as the page runs it.
import { describe, expect, it } from "vitest";
import {
  installColourScheme,
  makeStorageUnavailable,
  paintedTheme as root,
  useCleanThemePage,
} from "./test-support/fake-media";
import PAGE from "../index.html?raw";

function inlineScript(): string {
  const match = /<script>([\s\S]*?)<\/script>/.exec(PAGE);
  if (!match) throw new Error("the entry page has no inline script");
  return match[1];
}

const runInlineScript = () => new Function(inlineScript())();

useCleanThemePage();

describe("entry page", () => {
  it("holds, in order, charset, viewport, title, the inline script and the module, and only #app in the body", () => {
    const page = new DOMParser().parseFromString(PAGE, "text/html");
    expect(page.documentElement.lang).toBe("en");
    const head = [...page.head.children].map((el) => el.outerHTML.replace(/>[\s\S]*<\/script>$/, "></script>"));
    expect(head).toEqual([
      '<meta charset="UTF-8">',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
      "<title>Tarvokseal Portable Vault</title>",
      "<script></script>",
      '<script type="module" crossorigin="" src="/src/main.ts"></script>',
    ]);
    expect(page.body.innerHTML.trim()).toBe('<div id="app"></div>');
  });

  it.each([
    ["nothing stored", null, true, "dark"],
    ["nothing stored", null, false, "light"],
    ["stored system", "system", true, "dark"],
    ["an empty stored value", "", true, "dark"],
    ["stored light", "light", true, "light"],
    ["stored dark", "dark", false, "dark"],
    ["stored blue", "blue", true, "light"],
  ])("paints first with %s on a system that is dark=%s", (_name, stored, systemDark, painted) => {
    installColourScheme(systemDark as boolean);
    if (stored !== null) localStorage.setItem("theme", stored as string);
    runInlineScript();
    expect(root()).toBe(painted);
  });

  it("writes nothing to storage", () => {
    installColourScheme(true);
    localStorage.setItem("theme", "blue");
    runInlineScript();
    expect(localStorage.getItem("theme")).toBe("blue");
    expect(localStorage.length).toBe(1);
  });

  it("leaves the attribute unset and raises nothing when storage is unavailable", () => {
    installColourScheme(true);
    makeStorageUnavailable();
    expect(runInlineScript).not.toThrow();
    expect(root()).toBeNull();
  });
});
