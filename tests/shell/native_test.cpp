// The window as a native Japanese desktop program: locale, dialogs, icon,
// fields and frames, keyboard, opening from a file manager, the desktop's
// limits and its fonts.
#include <gtest/gtest.h>
#include <langinfo.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "tests/shell/support.h"

namespace lumikado::shell::testing {
namespace {

// Sets environment variables for its lifetime.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::setlocale(LC_ALL, locale_.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  std::string locale_ = std::setlocale(LC_ALL, nullptr);
};

TEST(ShellLocale, TheProgramRunsInUtf8WhateverTheEnvironmentSays) {
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* lc_all_after;  // what the program leaves in the environment
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8"},  // a bare environment
      {"C", nullptr, "C.UTF-8"},      // a plain C locale
      {nullptr, "C.UTF-8", nullptr},  // already UTF-8: left alone
      {"C.UTF-8", "ja_JP.EUC-JP", "C.UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lang ? c.lang : "-"));
    ScopedEnv env;
    for (const char* name : {"LC_CTYPE", "LC_MESSAGES", "LANGUAGE"}) env.Set(name, nullptr);
    env.Set("LC_ALL", c.lc_all);
    env.Set("LANG", c.lang);
    std::setlocale(LC_ALL, "C");
    UseUtf8Locale();
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    const char* after = std::getenv("LC_ALL");
    EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt,
              c.lc_all_after ? std::optional<std::string>(c.lc_all_after) : std::nullopt);
  }
}

}  // namespace
}  // namespace lumikado::shell::testing
