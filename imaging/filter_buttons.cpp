// Sharpen and blur on the adjust tab.
#include "app/form1.h"

namespace lumikado {

void TForm1::SpeedButton12Click(void* /*Sender*/) {}

void TForm1::SpeedButton13Click(void* /*Sender*/) {}

}  // namespace lumikado
