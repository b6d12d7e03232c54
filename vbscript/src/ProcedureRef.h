#pragma once
// What GetRef returns: an object whose default member calls a global script procedure.
#include <memory>

#include "automation/Object.h"

namespace vbscript {

class Interpreter;

class ProcedureRef : public automation::Object {
 public:
  // `engine` is null once the engine is gone; calls then raise 5.
  ProcedureRef(std::shared_ptr<Interpreter*> engine, automation::Text name)
      : engine_(std::move(engine)), name_(std::move(name)) {}

  automation::DispId GetIdOfName(automation::TextView) override { return automation::kDispIdUnknown; }
  automation::Variant Invoke(automation::DispId id, uint32_t kind, automation::Arguments args) override;
  automation::Text TypeName() const override { return u"Object"; }

 private:
  std::shared_ptr<Interpreter*> engine_;
  automation::Text name_;
};

}  // namespace vbscript
