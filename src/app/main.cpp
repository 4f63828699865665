// The program's entry point: everything happens in the shell's run.
#include "shell/run.hpp"

int main(int argc, char** argv) { vault::shell::run(argc, argv); }
