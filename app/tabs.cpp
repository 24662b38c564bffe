// The tab strip: working tabs, and two command tabs that act and go back.
#include "app/form1.h"
#include "app/texts.h"

namespace lumikado {

using texts::kEditHint;
using texts::kNoTopmost;
using texts::kTopmostOff;
using texts::kTopmostOn;

void TForm1::PageControl1Change(void* /*Sender*/) {
  auto page_of_sin = [this]() -> TTabSheet* {
    switch (sin) {
      case 1:
        return TabSheet1;
      case 2:
        return TabSheet2;
      case 3:
        return TabSheet3;
      case 4:
        return TabSheet4;
      case 7:
        return TabSheet7;
      default:
        return nullptr;
    }
  };
  // Back to the file or edit tab when that was the last working tab.
  auto send_back = [&] {
    if (sin == 1 || sin == 7) PageControl1->SetActivePage(page_of_sin());
  };
  auto return_to_last = [&] {
    if (TTabSheet* p = page_of_sin()) PageControl1->SetActivePage(p);
  };

  if (TabSheet1->Visible()) {
    hyouji();
    sin = 1;
  }
  if (TabSheet2->Visible()) {
    if (!PictureShown()) return send_back();
    EnterTrimmingTab();
    sin = 2;
  }
  if (TabSheet3->Visible()) {
    if (!PictureShown()) return send_back();
    EnterResizeTab();
    sin = 3;
  }
  if (TabSheet4->Visible()) {
    if (!PictureShown()) return send_back();
    EnterAdjustTab();
    sin = 4;
  }
  if (TabSheet5->Visible()) {
    return_to_last();
    if (!Application->Services().CanKeepOnTop()) {
      // The caption stays: flipping it would report a success that did not
      // happen. Said once; the tab then does nothing.
      if (!ontop_told) ShowMessage(kNoTopmost);
      ontop_told = true;
    } else if (TabSheet5->Caption() == kTopmostOff) {
      Application->Services().SetTopmost(true);
      TabSheet5->SetCaption(kTopmostOn);
    } else {
      Application->Services().SetTopmost(false);
      TabSheet5->SetCaption(kTopmostOff);
    }
  }
  if (TabSheet6->Visible()) {
    return_to_last();
    Close();
  }
  if (TabSheet7->Visible()) {
    Label6->SetCaption(kEditHint);
    sin = 7;
  }
}

}  // namespace lumikado
