// 前の画像 and 次の画像 (and PageUp, PageDown): the photo before or after
// the last one opened, in its folder, opened as the dialog would open it.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/form1.h"
#include "app/texts.h"
#include "platform/exceptions.h"
#include "rules/folder_order.h"

namespace lumikado {

namespace {

namespace fs = std::filesystem;

// The names of the folder's files that may be photos (by name, and a file
// or a link to one: a folder named like a photo is none).
std::vector<std::string> PhotoNames(const fs::path& folder) {
  auto unreadable = [&](const std::error_code& error) {
    return Exception(
        texts::Format(texts::kCannotReadFolder, {folder.string(), SysErrorMessage(error.value())}));
  };
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) throw unreadable(error);
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!io::IsFolderPhoto(name)) continue;
    std::error_code kind_error;
    // A file whose kind cannot be told (no permission to look) is kept: the
    // open then says what is wrong with it.
    if (!it->is_regular_file(kind_error) && !kind_error) continue;
    names.push_back(std::move(name));
  }
  if (error) throw unreadable(error);
  return names;
}

}  // namespace

bool TForm1::PictureChanged() const {
  return view_fields.changed() || TrackBar1->Position() != 0 || TrackBar2->Position() != 0;
}

void TForm1::OpenNeighbour(int step) {
  // A picture as it was opened is in its file still and may go; any other
  // work stays, as with 開く.
  if (PictureShown() && PictureChanged()) {
    ShowMessage(texts::kAnotherPicture);
    return;
  }
  if (last_opened.empty()) {
    ShowMessage(texts::kNothingOpenedYet);
    return;
  }
  const fs::path last(last_opened);
  const fs::path folder = last.has_parent_path() ? last.parent_path() : fs::path(".");
  const std::optional<std::string> name =
      io::NeighbourPhoto(PhotoNames(folder), last.filename().string(), step);
  if (!name) {
    ShowMessage(step < 0 ? texts::kFirstInFolder : texts::kLastInFolder);
    return;
  }
  const bool replacing = PictureShown();
  const std::string shown_from = filname;
  try {
    OpenFile((folder / *name).string(), false, step);
  } catch (const EAbort&) {
    throw;  // nothing has changed
  } catch (...) {
    // The picture shown stays, and so does the file it is saved to; the
    // next press goes on past the file that failed.
    if (replacing) filname = shown_from;
    throw;
  }
}

void TForm1::ReadNeighboursAhead(int direction) noexcept {
  if (!read_ahead.Enabled()) return;
  try {
    const fs::path last(last_opened);
    // Only a whole path names the same file when the open comes: an open
    // moves to its photo's folder.
    if (!PictureShown() || !last.is_absolute()) {
      read_ahead.Stop();
      return;
    }
    // Named as OpenNeighbour names them, the way of travel first.
    const fs::path folder = last.parent_path();
    const std::vector<std::string> names = PhotoNames(folder);
    std::vector<std::string> wanted;
    for (const int step : {direction, -direction}) {
      if (const auto name = io::NeighbourPhoto(names, last.filename().string(), step))
        wanted.push_back((folder / *name).string());
    }
    read_ahead.Want(wanted);
  } catch (...) {
    // A folder that cannot be read has no neighbours to read.
    read_ahead.Stop();
  }
}

void TForm1::SpeedButton15Click(void* /*Sender*/) { OpenNeighbour(-1); }

void TForm1::SpeedButton16Click(void* /*Sender*/) { OpenNeighbour(1); }

}  // namespace lumikado
