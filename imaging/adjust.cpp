// Brightness and contrast: the adjust tab and its two sliders.
#include "app/form1.h"

namespace lumikado {

void TForm1::EnterAdjustTab() {}

void TForm1::bricon() {}

void TForm1::TrackBar1Change(void* /*Sender*/) { bricon(); }

void TForm1::TrackBar2Change(void* /*Sender*/) { bricon(); }

}  // namespace lumikado
