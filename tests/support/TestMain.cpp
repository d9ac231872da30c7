// The main of a test folder's runner (TestMain.h): runs the test class named by the first
// argument with the arguments after it, as that class's own program did.

#include "TestMain.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
// Filled while the program's static objects are made, so a function's own static: the
// registrations of the test sources may come before this unit's objects.
std::map<std::string, TesvarTest::TRun> &table() {
  static std::map<std::string, TesvarTest::TRun> classes;
  return classes;
}

void listClasses(std::FILE *to) {
  for (const auto &entry : table())
    std::fprintf(to, "  %s\n", entry.first.c_str());
}
} // namespace

TesvarTest::TRegistration::TRegistration(const char *className, TRun run) {
  if (!table().emplace(className, run).second) {
    // Two sources registering one class would run one of them silently in place of the other.
    std::fprintf(stderr, "test class %s is registered twice\n", className);
    std::abort();
  }
}

int main(int argc, char *argv[]) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s TEST_CLASS [Qt Test arguments]\ntest classes:\n", argv[0]);
    listClasses(stderr);
    return 2;
  }
  const auto found = table().find(argv[1]);
  if (found == table().end()) {
    std::fprintf(stderr, "%s: no test class %s here; test classes:\n", argv[0], argv[1]);
    listClasses(stderr);
    return 2;
  }
  // The class sees the command line its own program saw: the program's name, then its options.
  std::vector<char *> args;
  args.push_back(argv[0]);
  for (int i = 2; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  return found->second(argc - 1, args.data());
}
