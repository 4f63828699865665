// @vitest-environment node
// The benches' client of the screen watcher against a stand-in watcher process that answers,
// fails, exits or is killed on command: no command may wait for a watcher that has gone.
import { spawn } from "node:child_process";
import { describe, expect, it } from "vitest";
import { ScreenWatch } from "./screen-watch";

// Answers "echo TEXT" with TEXT; "extra TEXT" with "ok" and then a second line, TEXT, in the same
// write; "exit CODE TEXT" writes TEXT on stderr and exits; "hang" answers nothing; anything else
// answers "ok".
const STAND_IN = `
  require("node:readline").createInterface({ input: process.stdin }).on("line", (line) => {
    const [word, ...rest] = line.split(" ");
    if (word === "echo") console.log(rest.join(" "));
    else if (word === "extra") process.stdout.write("ok\\n" + rest.join(" ") + "\\n");
    else if (word === "exit") { process.stderr.write(rest.slice(1).join(" ") + "\\n"); process.exit(Number(rest[0])); }
    else if (word !== "hang") console.log("ok");
  });`;

function standIn() {
  const child = spawn(process.execPath, ["-e", STAND_IN], { stdio: ["pipe", "pipe", "pipe"] });
  return { child, watch: new ScreenWatch(child) };
}

describe("the screen watcher's client", () => {
  it("answers in order, and an error answer fails its command alone", async () => {
    const { watch } = standIn();
    await expect(watch.send("echo shown 12.5 3.0 4")).resolves.toBe("shown 12.5 3.0 4");
    await expect(watch.send("echo error BadMatch in X_GetImage")).rejects.toThrow(
      "screen watch: echo error BadMatch in X_GetImage: error BadMatch in X_GetImage",
    );
    await expect(watch.send("focus")).resolves.toBe("ok");
    await watch.stop();
  });

  it("fails the waiting command and every later one when the watcher exits, and stop returns", async () => {
    const { watch } = standIn();
    await expect(watch.send("focus")).resolves.toBe("ok");
    await expect(watch.send("exit 3 tarvokseal-screen-watch: lost the X display")).rejects.toThrow(
      "screen watch: exit 3 tarvokseal-screen-watch: lost the X display: the watcher exited with status 3; " +
        "its stderr ends: tarvokseal-screen-watch: lost the X display",
    );
    await expect(watch.send("focus")).rejects.toThrow("screen watch: focus: the watcher exited with status 3");
    await watch.stop();
  });

  it("fails every command in flight when the watcher is killed", async () => {
    const { child, watch } = standIn();
    const hung = watch.send("hang");
    const queued = watch.send("focus");
    child.kill("SIGKILL");
    await expect(hung).rejects.toThrow("screen watch: hang: the watcher killed by SIGKILL");
    await expect(queued).rejects.toThrow("screen watch: focus: the watcher killed by SIGKILL");
    await watch.stop();
  });

  it("ends the session on a line no command waits for, naming it, instead of handing it to the next command", async () => {
    const { child, watch } = standIn();
    await expect(watch.send("extra shown 12.5 3.0 4")).resolves.toBe("ok");
    await expect(watch.send("echo next")).rejects.toThrow(
      'screen watch: echo next: the watcher wrote a line with no command waiting: "shown 12.5 3.0 4"',
    );
    await watch.stop();
    // Out of step with its client, the watcher is not left running.
    if (child.exitCode === null && child.signalCode === null) await new Promise((resolve) => child.once("exit", resolve));
    expect(child.signalCode).toBe("SIGKILL");
  });

  it("fails at once when the watcher never started", async () => {
    const watch = ScreenWatch.start("/nonexistent/tarvokseal-screen-watch", "0x1");
    await expect(watch.send("focus")).rejects.toThrow("screen watch: focus: the watcher did not start: spawn /nonexistent/");
    await watch.stop();
  });

  it("stops a watcher that is still serving by closing its input", async () => {
    const { child, watch } = standIn();
    await expect(watch.send("focus")).resolves.toBe("ok");
    await watch.stop();
    expect(child.exitCode).toBe(0);
  });
});
