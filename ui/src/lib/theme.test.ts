import { describe, expect, it } from "vitest";
import { applyTheme, readThemePreference, watchSystemTheme } from "./theme";
import {
  installColourScheme,
  makeStorageUnavailable,
  paintedTheme as root,
  useCleanThemePage,
} from "../test-support/fake-media";

useCleanThemePage();

describe("readThemePreference", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["blue", "system"],
    ["system", "system"],
    ["", "system"],
    ["Dark", "system"],
  ])("stored %j reads as %s", (stored, expected) => {
    localStorage.setItem("theme", stored);
    expect(readThemePreference()).toBe(expected);
  });

  it("reads system when nothing is stored", () => {
    expect(readThemePreference()).toBe("system");
  });
});

describe("applyTheme", () => {
  it.each([
    ["dark", false, "dark", "dark"],
    ["light", true, "light", "light"],
    ["system", true, null, "dark"],
    ["system", false, null, "light"],
  ] as const)("%s on a system that is dark=%s stores %j and paints %s", (preference, systemDark, stored, painted) => {
    installColourScheme(systemDark);
    localStorage.setItem("theme", "dark");
    applyTheme(preference);
    expect(localStorage.getItem("theme")).toBe(stored);
    expect(root()).toBe(painted);
  });

  it("start-up with a stored 'blue' removes it and follows the system", () => {
    installColourScheme(true);
    localStorage.setItem("theme", "blue");
    applyTheme(readThemePreference());
    expect(localStorage.getItem("theme")).toBeNull();
    expect(root()).toBe("dark");
  });
});

describe("watchSystemTheme", () => {
  it("re-themes at once on each system switch while the preference is system", () => {
    const scheme = installColourScheme(false);
    applyTheme("system");
    watchSystemTheme();
    expect(root()).toBe("light");
    scheme.setDark(true);
    expect(root()).toBe("dark");
    scheme.setDark(false);
    expect(root()).toBe("light");
  });

  it.each(["light", "dark"] as const)("changes nothing while %s is stored", (preference) => {
    const scheme = installColourScheme(preference === "light");
    applyTheme(preference);
    watchSystemTheme();
    scheme.setDark(preference === "dark" ? false : true);
    scheme.setDark(preference === "dark" ? true : false);
    scheme.setDark(preference === "dark" ? false : true);
    expect(root()).toBe(preference);
    expect(localStorage.getItem("theme")).toBe(preference);
  });

  it("stops listening when its stop operation is called", () => {
    const scheme = installColourScheme(false);
    applyTheme("system");
    const stop = watchSystemTheme();
    expect(scheme.listenerCount()).toBe(1);
    stop();
    expect(scheme.listenerCount()).toBe(0);
    scheme.setDark(true);
    expect(root()).toBe("light");
  });
});

describe("with local storage unavailable", () => {
  it("reads system, still paints, and follows the system", () => {
    const scheme = installColourScheme(true);
    makeStorageUnavailable();
    expect(readThemePreference()).toBe("system");
    expect(() => applyTheme("light")).not.toThrow();
    expect(root()).toBe("light");
    applyTheme(readThemePreference());
    expect(root()).toBe("dark");
    watchSystemTheme();
    scheme.setDark(false);
    expect(root()).toBe("light");
  });

  it("counts a storage getter that throws as system too", () => {
    installColourScheme(true);
    Object.defineProperty(window, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("The operation is insecure.", "SecurityError");
      },
    });
    try {
      expect(readThemePreference()).toBe("system");
      applyTheme("dark");
      expect(root()).toBe("dark");
    } finally {
      delete (window as { localStorage?: Storage }).localStorage;
    }
  });
});
