// dialog-flow.ts — one dialog as the dialog benches meet it, in either engine (a Playwright page or
// the real window's driver): what leads to it (untimed), the step that opens it and the one that
// closes it (each timed), and what leaves the page as it was (untimed).
export interface DialogFlow<Driver> {
  title: string;
  before?: (driver: Driver) => Promise<void>;
  open: (driver: Driver) => Promise<void>;
  close: (driver: Driver) => Promise<void>;
  after?: (driver: Driver) => Promise<void>;
}
