// The interface's entry: theme first, so nothing is drawn in the wrong colours, then the root.
import "./styles/tokens.css";
import "./styles/base.css";
import { mount } from "svelte";
import AppRoot from "./AppRoot.svelte";
import { applyTheme, readThemePreference, watchSystemTheme } from "./lib/theme";

applyTheme(readThemePreference());
// The page follows the system for as long as it lives, so the stop operation is not kept.
watchSystemTheme();

const target = document.getElementById("app");
if (target) mount(AppRoot, { target });
