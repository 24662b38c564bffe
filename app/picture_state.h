// The picture shown as one value: what the history keeps for a step and puts
// back. Each part belongs to the folder named before it, and only that
// folder's owner routines (a friend of the part) can make one from the window
// or put one back into it; the history handles the value whole and never
// looks inside a part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/metadata.h"

namespace lumikado {

class TForm1;
namespace view {
struct SlotsOwner;
}  // namespace view
namespace io {
struct FilesOwner;
}  // namespace io
namespace retouch {
struct SlidersOwner;
}  // namespace retouch

// io/: the file the picture shown belongs to and what came with it. TForm1
// holds these as fields of its own; a member added here travels with every
// step of the history, is compared by it and is put back by it.
struct PictureFiles {
  // The opened file, a full path byte for byte as the file system spells it;
  // the save starts from it.
  std::string filname;
  // The file the picture shown was opened from, by the dialog, a drop, Open
  // with or a neighbour button; empty for a pasted picture. Trims, resizes,
  // filters and undo keep it. 上書き保存 asks before replacing any other file
  // with the picture.
  std::string origin;
  // What the file shown says besides its pixels (date, camera, place,
  // captions, print resolution, the colour profile of its pixels), written
  // into the saved file made true of the picture saved; empty for a pasted
  // picture and after clearing. It goes wherever origin goes.
  TPhotoMetadata metadata;

  bool operator==(const PictureFiles&) const = default;
};

// The pixel stores a part holds, for the history's memory count: a store
// shared by several steps counts once.
using StoreList = std::vector<const TPixelStore*>;

// view/: the four picture slots (absent when a slot holds no graphic), the
// state of the 元に戻す buttons and whether the picture differs from its file.
class SlotsPart {
 public:
  // Same stores and flags: pixels shared copy-on-write are equal without
  // being read.
  bool operator==(const SlotsPart& other) const;
  void AddStores(StoreList& stores) const;
  // A quarter turn of the next step stands in for this step's picture: the
  // view and working copy are dropped and made again by turning the next
  // step's picture back. Only where both were the same pixels (no slider
  // effect kept apart from the working copy).
  bool CanStandIn() const;
  void DropShown();
  bool ShownDropped() const { return shown_dropped_; }
  // The view of this step as the turn of `next_view`: puts it back.
  void RestoreShown(const TBitmap& shown);
  const TBitmap* View() const { return view_ ? &*view_ : nullptr; }

 private:
  friend struct view::SlotsOwner;
  std::optional<TBitmap> view_, loaded_, work_, snapshot_;
  bool undo_enabled_ = false;
  bool changed_ = false;
  bool shown_dropped_ = false;
};

// io/: the files' fields and the folder the serial-number save writes into.
class FilesPart {
 public:
  bool operator==(const FilesPart&) const = default;

 private:
  friend struct io::FilesOwner;
  PictureFiles files_;
  std::string folder_;
};

// retouch/: the sliders' positions.
class SlidersPart {
 public:
  bool operator==(const SlidersPart&) const = default;

 private:
  friend struct retouch::SlidersOwner;
  int32_t brightness_ = 0;
  int32_t contrast_ = 0;
};

struct PictureState {
  SlotsPart images;
  FilesPart files;
  SlidersPart sliders;
  bool operator==(const PictureState&) const = default;
};

// The owners' routines: each makes its part from the window and puts it back.
namespace view {
struct SlotsOwner {
  static SlotsPart Keep(const TForm1& form);
  // The slots, the snapshot and the flags as kept; the view fitted at the
  // picture area's corner.
  static void Put(TForm1& form, const SlotsPart& part);
};
}  // namespace view
namespace io {
struct FilesOwner {
  static FilesPart Keep(const TForm1& form);
  static void Put(TForm1& form, const FilesPart& part);
};
}  // namespace io
namespace retouch {
struct SlidersOwner {
  static SlidersPart Keep(const TForm1& form);
  // The positions without redrawing: the view kept with them already shows
  // their effect.
  static void Put(TForm1& form, const SlidersPart& part);
};
}  // namespace retouch

}  // namespace lumikado
