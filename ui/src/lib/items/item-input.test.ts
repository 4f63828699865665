import { describe, expect, it } from "vitest";
import type { Template } from "../api/types";
import {
  buildItemInput,
  draftsFromDetail,
  draftsFromTemplate,
  emptyEditorValues,
  type EditorValues,
} from "./item-input";

const ID = "3f1c2a9e-6b1d-4c6e-9a55-0d4f1b2c3d4e";

function values(patch: Partial<EditorValues>): EditorValues {
  return { ...emptyEditorValues(), ...patch };
}

describe("buildItemInput", () => {
  it.each<[string, Partial<EditorValues>, unknown]>([
    [
      "new login: empty optional keys left out, username always sent",
      { kind: "password", title: "Mail", username: "" },
      { kind: "password", title: "Mail", username: "" },
    ],
    [
      "new login with everything, texts as typed",
      {
        kind: "password",
        title: "  Mail ",
        username: " me ",
        password: " p w ",
        url: " https://mail.example ",
        notes: " n ",
        totp: "  JBSWY3DPEHPK3PXP \n",
      },
      {
        kind: "password",
        title: "  Mail ",
        username: " me ",
        password: " p w ",
        url: " https://mail.example ",
        notes: " n ",
        totp_uri: "JBSWY3DPEHPK3PXP",
      },
    ],
    [
      "update of a login: id sent, blank TOTP and empty password left out",
      { kind: "password", id: ID, title: "Mail", username: "me", totp: "   " },
      { kind: "password", id: ID, title: "Mail", username: "me" },
    ],
    [
      "contact: name from the title, the login rows never sent",
      { kind: "contact", title: "Ada", username: "x", password: "y", email: "ada@example.org" },
      { kind: "contact", name: "Ada", email: "ada@example.org" },
    ],
    [
      "contact update with every row",
      { kind: "contact", id: ID, title: "Ada", email: "a@b", phone: "1", company: "C", notes: "N" },
      { kind: "contact", id: ID, name: "Ada", email: "a@b", phone: "1", company: "C", notes: "N" },
    ],
    [
      "secret: fields in order, empty values left out, template extras never sent",
      {
        kind: "secret",
        template: "wifi-network",
        title: "Home",
        fields: [
          { key: "ssid", label: "Network Name (SSID)", kind: "text", value: "home", required: true, placeholder: "Wi-Fi name", choices: [] },
          { key: "password", label: "Wi-Fi Password", kind: "secret", value: "" },
          { key: "security", label: "Security Type", kind: "choice", value: "WPA3", choices: ["WPA3"] },
        ],
      },
      {
        kind: "secret",
        title: "Home",
        template: "wifi-network",
        fields: [
          { key: "ssid", label: "Network Name (SSID)", kind: "text", value: "home" },
          { key: "password", label: "Wi-Fi Password", kind: "secret" },
          { key: "security", label: "Security Type", kind: "choice", value: "WPA3" },
        ],
      },
    ],
    [
      "secret without fields still sends the empty list",
      { kind: "secret", template: "blank", id: ID, title: "S", notes: "n" },
      { kind: "secret", id: ID, title: "S", template: "blank", fields: [], notes: "n" },
    ],
  ])("%s", (_name, patch, expected) => {
    const input = buildItemInput(values(patch));
    expect(input).toStrictEqual(expected);
    expect("remove_totp" in input).toBe(false);
  });
});

describe("draftsFromDetail", () => {
  it("keeps key, label, kind and the value, empty where the detail hides it", () => {
    expect(
      draftsFromDetail([
        { key: "a", label: "A", kind: "text", value: "x", has_value: true },
        { key: "b", label: "B", kind: "secret", has_value: true },
        { key: "c", label: "C", kind: "choice", value: "Yes", has_value: true },
      ]),
    ).toStrictEqual([
      { key: "a", label: "A", kind: "text", value: "x" },
      { key: "b", label: "B", kind: "secret", value: "" },
      { key: "c", label: "C", kind: "choice", value: "Yes" },
    ]);
  });
});

describe("draftsFromTemplate", () => {
  const templates: Template[] = [
    {
      id: "wifi-network",
      name: "Wi-Fi Network",
      icon: "wifi",
      description: "d",
      fields: [
        { key: "ssid", label: "SSID", kind: "text", required: true, choices: [], placeholder: "Wi-Fi name" },
        { key: "hidden", label: "Hidden", kind: "choice", required: false, choices: ["No", "Yes"], placeholder: "" },
      ],
    },
  ];

  it("lays out the template's fields with empty values", () => {
    expect(draftsFromTemplate(templates, "wifi-network")).toStrictEqual([
      { key: "ssid", label: "SSID", kind: "text", value: "", placeholder: "Wi-Fi name", choices: [], required: true },
      { key: "hidden", label: "Hidden", kind: "choice", value: "", placeholder: "", choices: ["No", "Yes"], required: false },
    ]);
  });

  it("gives no fields for a template that is not listed", () => {
    expect(draftsFromTemplate(templates, "bank-account")).toStrictEqual([]);
    expect(draftsFromTemplate([], "blank")).toStrictEqual([]);
  });

  it("does not share the choices list with the template", () => {
    const drafts = draftsFromTemplate(templates, "wifi-network");
    drafts[1].choices!.push("Maybe");
    expect(templates[0].fields[1].choices).toStrictEqual(["No", "Yes"]);
  });
});
