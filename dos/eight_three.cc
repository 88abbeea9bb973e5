// The 8.3 cut of a name component, byte by byte and whole.
#include "dos/eight_three.h"

namespace dos {

EightThreeCut::Step EightThreeCut::take(char c) {
  if (c == '.') {
    if (extension_ || base_bytes_ == 0) {
      return Step::kRefuse;
    }
    extension_ = true;
    return Step::kKeep;
  }
  if (extension_) {
    if (extension_bytes_ == kExtensionBytes) {
      return Step::kDrop;
    }
    ++extension_bytes_;
    return Step::kKeep;
  }
  if (base_bytes_ == kBaseBytes) {
    extension_ = true;
    extension_bytes_ = 1;
    return Step::kDotThenKeep;
  }
  ++base_bytes_;
  return Step::kKeep;
}

std::optional<std::string> cut_eight_three(std::string_view component) {
  EightThreeCut cut;
  std::string out;
  for (const char c : component) {
    switch (cut.take(c)) {
      case EightThreeCut::Step::kRefuse:
        return std::nullopt;
      case EightThreeCut::Step::kDrop:
        continue;
      case EightThreeCut::Step::kDotThenKeep:
        out.push_back('.');
        break;
      case EightThreeCut::Step::kKeep:
        break;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace dos
