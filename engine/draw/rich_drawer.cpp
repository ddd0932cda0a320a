// Rich text views show the plain text of their RTF in the default font, wrapped to the view.
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"
#include "engine/rtf/rtf_plain_text.h"

namespace rs::engine {

void DrawRichView(const TfrxRichView& rich, Canvas& canvas, const RectF& r) {
  TfrxMemoView memo;
  memo.Text = RtfToPlainText(rich.RichText);
  memo.Width = r.Width();
  memo.Height = r.Height();
  DrawShadow(canvas, rich.Frame, r);
  DrawFill(canvas, rich, r);
  DrawMemoText(memo, canvas, r);
  DrawFrame(canvas, rich.Frame, r);
}

}  // namespace rs::engine
