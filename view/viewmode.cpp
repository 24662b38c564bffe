// View modes (fitted or actual size) and panning the view with the mouse.
#include "app/form1.h"

namespace lumikado {

void TForm1::SpeedButton14Click(void* /*Sender*/) {}

void TForm1::hyouji() {}

void TForm1::Image1MouseDown(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                             int32_t /*X*/, int32_t /*Y*/) {}

void TForm1::Image1MouseMove(void* /*Sender*/, TShiftState /*Shift*/, int32_t /*X*/,
                             int32_t /*Y*/) {}

void TForm1::Image1MouseUp(void* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/,
                           int32_t /*X*/, int32_t /*Y*/) {}

}  // namespace lumikado
