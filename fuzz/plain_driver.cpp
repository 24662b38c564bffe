// A main() for the fuzz targets where libFuzzer is not available (GCC): runs
// the target once on every file or folder named on the command line, then on
// -runs=N inputs made by changing a few bytes of those files, or random bytes
// when none is given. Accepts libFuzzer's -seed=, -runs= and -max_len=. An
// input that fails is written to crash-<seed>-<run> in the current folder.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

std::vector<uint8_t> current;
char crash_name[4096] = "crash-input";
std::string start_dir;  // the target may change the current folder

void SaveCurrent() {
  FILE* f = std::fopen(crash_name, "wb");
  if (!f) return;
  std::fwrite(current.data(), 1, current.size(), f);
  std::fclose(f);
  std::fprintf(stderr, "the failing input is in %s\n", crash_name);
}

void OnSignal(int sig) {
  SaveCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::vector<uint8_t> Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Run(const std::vector<uint8_t>& input, uint64_t seed, long run) {
  current = input;
  std::snprintf(crash_name, sizeof crash_name, "%s/crash-%llu-%ld", start_dir.c_str(),
                static_cast<unsigned long long>(seed), run);
  // A copy of exactly the input's length, so a read past its end is caught.
  std::vector<uint8_t> copy(input);
  LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

// Overwrites, inserts, removes or truncates a few bytes.
std::vector<uint8_t> Mutate(std::vector<uint8_t> in, std::mt19937_64& rng, size_t max_len) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    const size_t at = in.empty() ? 0 : rng() % in.size();
    switch (rng() % 4) {
      case 0:
        if (!in.empty()) in[at] = static_cast<uint8_t>(rng());
        break;
      case 1:
        in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng()));
        break;
      case 2:
        if (!in.empty()) in.erase(in.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      default:
        in.resize(at);
        break;
    }
  }
  if (in.size() > max_len) in.resize(max_len);
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  long runs = 0;
  size_t max_len = 4096;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-runs=", 0) == 0) {
      runs = std::strtol(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-max_len=", 0) == 0) {
      max_len = std::strtoull(arg.c_str() + 9, nullptr, 10);
    } else if (arg.rfind("-", 0) == 0) {
      // Other libFuzzer flags mean nothing here.
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) corpus.push_back(Read(entry.path()));
    } else {
      corpus.push_back(Read(arg));
    }
  }
  start_dir = std::filesystem::current_path().string();
  std::signal(SIGABRT, OnSignal);
  std::signal(SIGSEGV, OnSignal);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(SaveCurrent);
  for (size_t i = 0; i < corpus.size(); ++i) Run(corpus[i], seed, -1 - static_cast<long>(i));
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    std::vector<uint8_t> input;
    if (!corpus.empty() && rng() % 4 != 0) {
      input = Mutate(corpus[rng() % corpus.size()], rng, max_len);
    } else {
      input.resize(rng() % (max_len + 1));
      for (auto& b : input) b = static_cast<uint8_t>(rng());
    }
    Run(input, seed, i);
  }
  std::printf("ran %zu files and %ld generated inputs (seed %llu)\n", corpus.size(), runs,
              static_cast<unsigned long long>(seed));
  return 0;
}
