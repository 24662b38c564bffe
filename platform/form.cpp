#include "platform/form.h"

#include <csignal>
#include <new>
#include <vector>

#include "platform/exceptions.h"
#include "platform/longwork.h"
#include "platform/sysutils.h"
#include "platform/texts.h"

namespace lumikado {

TApplication* Application = nullptr;

TApplication::TApplication(TDesktopServices* services, std::string title)
    : services_(services), title_(std::move(title)) {
  Application = this;
  // A write past the file-size limit then fails with EFBIG, and the save
  // reports it, instead of the signal ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  // The outermost handler and the mirroring of the window after it are the
  // window's work, which the read-ahead waits for.
  struct Busy {
    bool outermost;
    explicit Busy(bool o) : outermost(o) {
      if (outermost) SetWindowBusy(true);
    }
    ~Busy() {
      if (outermost) SetWindowBusy(false);
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  } busy(depth_ == 0);
  ++depth_;
  try {
    handler();
  } catch (const EAbort&) {
    // The user stopped long work: the handler has left everything as it was.
  } catch (const std::bad_alloc&) {
    HandleException(Exception(texts::kOutOfMemory));
  } catch (const std::exception& e) {
    HandleException(e);
  }
  --depth_;
  if (depth_ == 0) services_->EventDone();
}

void TApplication::RunLongWork(TLongWorkKind kind, const TLongWork& work) {
  struct Depth {
    int& n;
    explicit Depth(int& v) : n(v) { ++n; }
    ~Depth() { --n; }
  } depth(long_work_);
  services_->RunLongWork(kind, work);
}

void TApplication::HandleException(const std::exception& e) {
  services_->ShowMessage(title_, e.what());
}

void TApplication::ShowMessage(const std::string& text) { services_->ShowMessage(title_, text); }

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return services_->MessageBox(text, caption, flags);
}

size_t DragQueryFile(TDropFiles* drop, uint32_t index, std::string* path) {
  if (!drop || index >= drop->Files.size()) return 0;
  const std::string& dropped = drop->Files[index];
  // The path ends at its first zero byte.
  *path = dropped.substr(0, dropped.find('\0'));
  return path->size();
}

void DragFinish(TDropFiles* drop) {
  if (drop) drop->Finished = true;
}

// ---- TForm ----

TForm::TForm() = default;
TForm::~TForm() = default;

void TForm::SetClientWidth(int32_t w) {
  if (w == client_width_) return;
  client_width_ = w;
  if (OnResize) OnResize(this);
}

void TForm::SetClientHeight(int32_t h) {
  if (h == client_height_) return;
  client_height_ = h;
  if (OnResize) OnResize(this);
}

TControl* TForm::FindComponent(const std::string& name) const {
  for (const auto& c : components_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

const std::vector<uint8_t>& TForm::ColourProfileOf(const TImage& /*slot*/) const {
  static const std::vector<uint8_t> srgb;
  return srgb;
}

void TForm::SetFocus(TControl* control) { focus_ = control; }

void TForm::MoveFocus(TControl* control) {
  TControl* left = focus_;
  if (left == control) return;
  focus_ = control;
  auto pages_of = [](TControl* c) {
    std::vector<TTabSheet*> pages;
    for (TControl* p = c ? c->Parent() : nullptr; p; p = p->Parent())
      if (p->Kind() == TControlKind::TabSheet) pages.push_back(static_cast<TTabSheet*>(p));
    return pages;
  };
  for (TTabSheet* page : pages_of(left))
    if (!control || !control->IsInside(page))
      if (page->OnExit) page->OnExit(page);
  for (TTabSheet* page : pages_of(control))
    if (!left || !left->IsInside(page))
      if (page->OnEnter) page->OnEnter(page);
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  if (action != TCloseAction::caNone) closed_ = true;
}

void TForm::Dispatch(const std::function<void()>& handler) { Application->Dispatch(handler); }

void TForm::Show() {
  Dispatch([this] {
    if (OnResize) OnResize(this);
  });
}

void TForm::UserResize(int32_t client_width, int32_t client_height) {
  Dispatch([=, this] {
    if (client_width == client_width_ && client_height == client_height_) return;
    client_width_ = client_width;
    client_height_ = client_height;
    if (OnResize) OnResize(this);
  });
}

void TForm::UserKeyDown(uint16_t key, TShiftState shift) {
  Dispatch([=, this] {
    uint16_t k = key;
    if (KeyPreview && OnKeyDown) OnKeyDown(this, k, shift);
    // The focused control handles its own keys (the front end's widgets do
    // that for real; the model has nothing to add here).
  });
}

void TForm::UserKeyPress(char16_t key) {
  Dispatch([=, this] {
    char16_t k = key;
    if (KeyPreview && OnKeyPress) OnKeyPress(this, k);
    if (k == 0) return;
    if (auto* edit = dynamic_cast<TEdit*>(focus_)) edit->KeyPress(k);
  });
}

}  // namespace lumikado
