// The photos of a folder in the order a file manager shows their names, and
// the photo before or after a given one. Names only: the caller lists the
// folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumikado::io {

// Whether a file of this name is one of the folder's photos: a JPEG by its
// name (".jpg" or ".jpeg", in any case), and neither a copy this program
// wrote ("k-" in front) nor a hidden file.
bool IsFolderPhoto(std::string_view name);

// Natural order: a run of digits counts by its value, so IMG_2 comes before
// IMG_10, and letters count without their case. Names are compared without
// their extension first, so "a.jpg" comes before "a-1.jpg". Names that are
// still equal (a.jpg and A.jpg, IMG_01 and IMG_1) are ordered by their bytes,
// so that no two names tie.
bool NaturalLess(std::string_view a, std::string_view b);

// Among a folder's names (in any order), the photo just before (step < 0) or
// just after (step > 0) the name `from`; nothing at either end. `from` need
// not be a photo nor be there any more: a file renamed or removed since still
// has its place in the order.
std::optional<std::string> NeighbourPhoto(const std::vector<std::string>& names,
                                          std::string_view from, int step);

}  // namespace lumikado::io
