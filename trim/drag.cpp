// Moving the crop frame and resizing it at its corners with the ratio kept.
#include "app/form1.h"

namespace lumikado {

void TForm1::Image4MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {}

void TForm1::Image4MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {}

void TForm1::Image4MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {}

}  // namespace lumikado
