// Sanitizer defaults built into every fuzz target, so a run needs no environment: every
// finding stops the run (also the one check the preset leaves recoverable, so that the
// library finding in ubsan.supp can be skipped) and is reported with its stack.
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1:suppressions=" VAULT_FUZZ_UBSAN_SUPPRESSIONS;
}
