// Cutting the picture to the crop frame at full resolution, and its undo.
#include "app/form1.h"

namespace lumikado {

void TForm1::SpeedButton5Click(void* /*Sender*/) {}

void TForm1::SpeedButton6Click(void* /*Sender*/) {}

}  // namespace lumikado
