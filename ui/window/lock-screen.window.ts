import { test, expect } from "./driver";

test("the window answers the page's first command", async ({ win }) => {
  const text = await win.exec<string>("return document.body.innerText;");
  console.log(text);
  await win.shot("first-run");
});
