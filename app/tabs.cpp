// The tab strip: working tabs, and two command tabs that act and go back.
#include "app/form1.h"
#include "app/texts.h"

namespace lumikado {

using texts::kNoTopmost;
using texts::kTopmostOff;
using texts::kTopmostOn;

void TForm1::EnterShownTab() {
  if (!PictureShown()) return;
  // A working tab left standing without a picture is entered now, and so
  // becomes the last working tab, as a pick of it would make it.
  if (TabSheet2->Visible()) {
    EnterTrimmingTab();
    sin = kTabTrim;
  }
  if (TabSheet3->Visible()) {
    EnterResizeTab();
    sin = kTabResize;
  }
  if (TabSheet4->Visible()) {
    EnterAdjustTab();
    sin = kTabAdjust;
  }
}

void TForm1::PageControl1Change(void* /*Sender*/) {
  // Entering the resize or adjust tab puts the sliders' effect into the
  // working copy: a step when it changes it.
  const PictureStep step(*this);
  auto page_of_sin = [this]() -> TTabSheet* {
    switch (sin) {
      case kTabFile:
        return TabSheet1;
      case kTabTrim:
        return TabSheet2;
      case kTabResize:
        return TabSheet3;
      case kTabAdjust:
        return TabSheet4;
      case kTabEdit:
        return TabSheet7;
    }
    return nullptr;
  };
  // Back to the file or edit tab when that was the last working tab.
  auto send_back = [&] {
    if (sin == kTabFile || sin == kTabEdit) PageControl1->SetActivePage(page_of_sin());
  };
  // A command tab goes back to the last working tab. The trimming tab's
  // overlay went when the strip left it, so it is entered afresh, as a pick
  // enters it; the other tabs come back as they were.
  auto return_to_last = [&] {
    TTabSheet* p = page_of_sin();
    if (!p) return;
    PageControl1->SetActivePage(p);
    if (p == TabSheet2) EnterTrimmingTab();
  };

  // The overlay and its frame belong to the trimming tab.
  if (!TabSheet2->Visible()) LeaveTrimmingTab();

  if (TabSheet1->Visible()) {
    hyouji();
    sin = kTabFile;
  }
  if (TabSheet2->Visible()) {
    if (!PictureShown()) return send_back();
    EnterTrimmingTab();
    sin = kTabTrim;
  }
  if (TabSheet3->Visible()) {
    if (!PictureShown()) return send_back();
    EnterResizeTab();
    sin = kTabResize;
  }
  if (TabSheet4->Visible()) {
    if (!PictureShown()) return send_back();
    EnterAdjustTab();
    sin = kTabAdjust;
  }
  if (TabSheet5->Visible()) {
    return_to_last();
    if (!Application->Services().CanKeepOnTop()) {
      // The caption stays: flipping it would report a success that did not
      // happen. Said once; the tab then does nothing.
      if (!ontop_told) ShowMessage(kNoTopmost);
      ontop_told = true;
    } else {
      ontop = !ontop;
      Application->Services().SetTopmost(ontop);
      TabSheet5->SetCaption(ontop ? kTopmostOn : kTopmostOff);
    }
  }
  if (TabSheet6->Visible()) {
    return_to_last();
    Close();
  }
  if (TabSheet7->Visible()) {
    Label6->SetCaption(EditHint());
    sin = kTabEdit;
  }
}

}  // namespace lumikado
