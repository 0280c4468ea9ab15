/*
 * Copies the store's save problem to the label and keeps the strip active while there is one,
 * acting only on a change.
 */
#include "content/save_notice.h"

#include <utility>

namespace content {

void SaveNotice::refresh() {
    std::string problem = world().store().saveProblem();
    if (problem == shown_) return;
    shown_ = std::move(problem);
    if (auto* l = label.get()) l->text = "progress cannot be saved: " + shown_;
    if (auto* s = strip.get()) s->setActive(!shown_.empty());
}

}  // namespace content
