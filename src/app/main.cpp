/*
 * Hands the arguments, without the program name, to host_main with the standard streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/host_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return dosinst::host_main(args, std::cout, std::cerr);
}
