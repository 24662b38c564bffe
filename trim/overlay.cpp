// The crop overlay laid over the view, and the frame drawn on it.
#include "app/form1.h"

namespace lumikado {

void TForm1::EnterTrimmingTab() {}

void TForm1::TabSheet2Exit(void* /*Sender*/) {}

void TForm1::DrawCropFrame(TColor /*Color*/) {}

void TForm1::DrawCornerMark() {}

}  // namespace lumikado
