#include "ProcedureRef.h"

#include "Interpreter.h"

namespace vbscript {

automation::Variant ProcedureRef::Invoke(automation::DispId id, uint32_t kind, automation::Arguments args) {
  if (id != automation::kDispIdValue || !(kind & (automation::kInvokeMethod | automation::kInvokePropertyGet)))
    automation::Raise(automation::errors::ObjectDoesNotSupportMember);
  if (!*engine_) automation::Raise(automation::errors::InvalidProcedureCall);
  return (*engine_)->CallGlobalProcedure(name_, args);
}

}  // namespace vbscript
