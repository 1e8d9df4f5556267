// What one re-cut and one extent change cost inside an extent guide (built
// once with the row guide's window, once with the column guide's: GUIDE_HEADER
// names its header, GUIDE_WINDOW its class), without the X server: the form is built as at start on
// Qt's offscreen platform and never shown, so the shape goes no further than
// the widget.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

#include GUIDE_HEADER

namespace {

std::unique_ptr<GUIDE_WINDOW> MakeForm() {
  auto form = std::make_unique<GUIDE_WINDOW>();
  form->DoCreate();
  return form;
}

void Recut(benchmark::State& state) {
  auto form = MakeForm();
  for (auto _ : state) form->Recut();
}
// The runner's table still knows the re-cut by its old name.
BENCHMARK(Recut)->Name("FormCreate");

// One step of the scroll bar through its change handler, with a division in
// place so the dividers follow too; up and down so the window keeps resizing.
void ExtentChange(benchmark::State& state) {
  auto form = MakeForm();
  form->division_box->SelectItem(7);  // nine parts
  int p = 400;
  for (auto _ : state) {
    p = p == 400 ? 401 : 400;
    form->extent_bar->Position = p;
  }
  benchmark::DoNotOptimize(form->dividers[7]->Top);
}
BENCHMARK(ExtentChange);

// One step as the user sees it, minus the X server: the form is shown (on
// the offscreen platform, whose buffer is an image like the xcb one's), the
// scroll bar steps, and the toolkit paints what the step changed. Up and
// down one row, with nine parts.
void PaintedExtentStep(benchmark::State& state) {
  auto form = MakeForm();
  form->Show();
  QCoreApplication::processEvents();
  form->division_box->SelectItem(7);
  int p = 400;
  for (auto _ : state) {
    p = p == 400 ? 401 : 400;
    form->extent_bar->Position = p;
    QCoreApplication::processEvents();
  }
  benchmark::DoNotOptimize(form->dividers[7]->Top);
}
BENCHMARK(PaintedExtentStep);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
