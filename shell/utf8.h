// The program's strings are UTF-8; Qt's are UTF-16.
#pragma once

#include <QString>
#include <string>

namespace lumikado::shell {

inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace lumikado::shell
