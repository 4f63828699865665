// events.ts — hears a back-end event from any target. Keeps nothing beyond the one
// subscription id that the returned operation is bound to.
import { getBridge } from "./bridge";

export type Unsubscribe = () => Promise<void>;

/** Subscribes `handler` to `event`; answers the operation that ends this subscription. */
export async function listen(event: string, handler: (payload: unknown) => void): Promise<Unsubscribe> {
  const bridge = getBridge();
  const id = await bridge.subscribe(event, handler);
  let ended = false;
  return async () => {
    // A second call would ask the shell to forget an id it no longer knows.
    if (ended) return;
    ended = true;
    await bridge.unsubscribe(event, id);
  };
}
