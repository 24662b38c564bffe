// The Qt widgets that stand for the controls with a look or input of their
// own: picture slots, the tab strip, radio groups and sliders. Each is named after its
// component and reads the model when it paints; input goes back through the
// form's dispatch point. Each class is defined in a file named after it
// (image_view.cpp, page_control_view.cpp...).
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/controls.h"
#include "platform/form.h"

namespace lumikado::shell {

class ScreenTransform;

// Modifier keys and mouse buttons as the program reads them.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// A picture slot. A stretched slot shows a smooth scaled copy of its bitmap,
// made once per change of the bitmap or of the slot's size, at the screen's
// device pixels; a transparent one leaves out white. A large picture is first
// shown from a quick draft, and the exact copy follows once the picture has
// stopped changing for a moment, so that a slider drag stays fluid. What is
// drawn is converted from the picture's colour profile to the screen's sRGB.
class ImageView : public QWidget {
 public:
  ImageView(TImage* image, QWidget* parent);
  ~ImageView() override;
  ImageView(const ImageView&) = delete;
  ImageView& operator=(const ImageView&) = delete;
  TImage* image() const { return image_; }
  // The program wrote pixels without changing the bitmap (then it calls Refresh).
  void Invalidate() { stale_ = true; }
  // How many times the scaled or keyed copy has been made.
  int CopiesMade() const { return copies_made_; }
  // Whether the copy shown is a draft that the exact one will replace.
  bool ShowsDraft() const { return draft_; }
  // Makes the exact copy now instead of after the pause.
  void Refine();
  // Whether the exact copy of the draft is being made beside the window.
  bool Refining() const { return refiner_.joinable(); }
  // Whether the view shows the program's preview of a picture being made.
  bool ShowsPreview() const { return showing_preview_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct CopyKey {
    uint64_t version = 0;
    int width = -1, height = -1;
    bool transparent = false;
    uint64_t colours = 0;  // the screen transform's serial
    bool operator==(const CopyKey&) const = default;
  };
  const QImage& Copy(const TBitmap& bitmap, bool scaled);
  void Press(QMouseEvent* event, bool double_click);
  void PaintPreview(QPainter& painter, const TPicturePreview& preview, const QRect& area);
  // The pause after a draft is over: the exact copy is made on a worker, so
  // a large picture does not hold up the window.
  void RefineBeside();
  void TakeExact(const QImage& exact, const CopyKey& key);

  TImage* image_;
  // From the picture's colour profile to the screen; none for sRGB.
  std::shared_ptr<const ScreenTransform> colours_;
  QImage copy_;
  CopyKey copy_key_;
  bool stale_ = true;
  bool draft_ = false;   // copy_ is a draft
  bool exact_ = false;   // the next copy is made exactly
  QTimer refine_timer_;  // a draft's exact copy follows when it fires
  std::thread refiner_;  // makes the exact copy of a draft
  int copies_made_ = 0;
  QImage preview_copy_;  // the preview, scaled as the slot shows it
  CopyKey preview_key_;
  bool showing_preview_ = false;
};

// The tab strip: a band the width of the window with a row of flat buttons,
// one per page, and the pages below them. The active page's button stands
// pressed. Picking a tab with the mouse or the arrow keys is the user's pick.
class PageControlView : public QWidget {
 public:
  PageControlView(TPageControl* strip, QWidget* parent);
  // Where the pages sit inside the strip.
  QRect PageRect() const;
  // The button of each page, left to right.
  QRect TabRect(int index) const;
  // Picks the page `step` places from the active one (wrapping when asked).
  void PickNeighbour(int step, bool wrap);
  void Mirror();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int TabAt(QPoint point) const;
  void Pick(int index);
  void LayOutTabs();

  TPageControl* strip_;
  std::vector<QString> captions_;
  std::vector<QRect> tabs_;
  const TTabSheet* shown_page_ = nullptr;
  int hovered_ = -1;
};

// An edit field. Qt keeps room on each side of the text for the font's
// widest overhang (9 pixels in the Gothic, from glyphs a number never uses)
// and scrolls the text when it does not fit beside that room; the field gives
// the room back, so that a number sits still from the left edge and five
// digits show in full at the field's design width.
class EditView : public QLineEdit {
 public:
  explicit EditView(QWidget* parent);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void GiveBackOverhangs();
};

// A captioned frame with its radio items in columns, filled column by column.
class RadioGroupView : public QGroupBox {
 public:
  RadioGroupView(TRadioGroup* group, QWidget* parent);
  void Mirror();
  // The item that should take the focus when the group gets it.
  QWidget* FocusItem() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Arrow keys on an item step to the previous or next item in item order,
  // round the end, and pick it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOutItems();
  TRadioGroup* group_;
  QButtonGroup buttons_;
  bool mirroring_ = false;
};

// A slider. A press on the track beside the thumb moves it a page toward
// the pointer and, while the button stays down, a page again after a pause,
// then at a steady pace, until it reaches the pointer, as Qt's own sliders
// do. Each page is one move of the program's, and the next is timed only
// once it has been redrawn: a large picture's redraw is long work, during
// which the window takes no input, so a release meanwhile is read from the
// system's button state afterwards, and a move the user stopped stops the
// paging too.
class TrackBarView : public QSlider {
 public:
  explicit TrackBarView(QWidget* parent);
  // Whether a held press will page again.
  bool Repeating() const { return repeat_.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The value under the pointer, as Qt's slider reads a press on its track.
  int ValueAt(QPoint point);
  void Page();

  QTimer repeat_;
  bool paging_ = false;  // a press on the track is held
  bool first_ = false;   // the press's own page
  bool up_ = false;      // toward the maximum
  int target_ = 0;       // the value under the press
};

}  // namespace lumikado::shell
