import { describe, expect, it } from "vitest";
import { SerialWriter } from "./serial-writer";

/** A send whose answers the test releases by hand, recording the value at each start. */
function scriptedSend(read: () => number) {
  const started: number[] = [];
  const answers: { resolve: () => void; reject: (e: unknown) => void }[] = [];
  const send = () =>
    new Promise<void>((resolve, reject) => {
      started.push(read());
      answers.push({ resolve, reject });
    });
  return { started, answers, send };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("SerialWriter", () => {
  it("sends one at a time and the latest value last", async () => {
    let value = 1;
    const s = scriptedSend(() => value);
    const writer = new SerialWriter(s.send, () => {});
    writer.request();
    value = 2;
    writer.request();
    value = 3;
    writer.request();
    await flush();
    expect(s.started).toEqual([1]);
    s.answers[0].resolve();
    await flush();
    expect(s.started).toEqual([1, 3]);
    s.answers[1].resolve();
    await writer.idle();
    expect(s.started).toEqual([1, 3]);
  });

  it("reports a failure and still sends what came after it", async () => {
    let value = 5;
    const failures: unknown[] = [];
    const s = scriptedSend(() => value);
    const writer = new SerialWriter(s.send, (e) => failures.push(e));
    writer.request();
    value = 15;
    writer.request();
    s.answers[0].reject({ code: "Locked", message: "Vault is locked." });
    await flush();
    expect(failures).toEqual([{ code: "Locked", message: "Vault is locked." }]);
    expect(s.started).toEqual([5, 15]);
    s.answers[1].resolve();
    await writer.idle();
    writer.request();
    await flush();
    expect(s.started).toEqual([5, 15, 15]);
  });

  it("is idle at once when nothing was asked", async () => {
    const writer = new SerialWriter(() => Promise.resolve(), () => {});
    await expect(writer.idle()).resolves.toBeUndefined();
  });
});

describe("SerialWriter.exclusive", () => {
  it("waits for the write in flight and holds later writes until it ends", async () => {
    let value = 1;
    const s = scriptedSend(() => value);
    const writer = new SerialWriter(s.send, () => {});
    const order: string[] = [];
    writer.request();
    let finishTask = () => {};
    const task = writer.exclusive(async () => {
      order.push("task starts");
      await new Promise<void>((r) => (finishTask = r));
      value = 3;
      order.push("task ends");
      return "done";
    });
    await flush();
    expect(order).toEqual([]);
    s.answers[0].resolve();
    await flush();
    expect(order).toEqual(["task starts"]);
    value = 2;
    writer.request();
    await flush();
    expect(s.started).toEqual([1]);
    finishTask();
    await expect(task).resolves.toBe("done");
    await flush();
    // The held write goes out after the task, with the value the task left.
    expect(s.started).toEqual([1, 3]);
  });
});
