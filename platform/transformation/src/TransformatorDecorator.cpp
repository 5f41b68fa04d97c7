// TransformatorDecorator: what the module's decorators share, the transformator they wrap.
#include "TransformatorDecorator.h"

#include <utility>

#include "Failure.h"

namespace Tavix::CCO::Transformation {

TransformatorDecorator::TransformatorDecorator(QMF::CQMFPtr<ICalibrationTransformator> decorated,
                                               const char* className)
    : CQMF(_Bool(true)), m_decorated(std::move(decorated)), m_className(className) {}

QMF::CQMFPtr<ICalibrationConstantsFunctional> TransformatorDecorator::GetCalibrationConstants() {
  // A local reference keeps the wrapped transformator alive for the call even if another
  // holder of the chain replaces it meanwhile.
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = m_decorated;
  return decorated ? decorated->GetCalibrationConstants() : nullptr;
}

QMF::CQMFPtr<ICalibrationTransformator> TransformatorDecorator::GetDecoratedTransformator() {
  return m_decorated;
}

void TransformatorDecorator::SetDecoratedTransformator(
    const QMF::CQMFPtr<ICalibrationTransformator>& transformator) {
  m_decorated = transformator;
}

QMF::CQMFPtr<ICalibrationTransformator> TransformatorDecorator::RequireDecorated(
    const char* operation) const {
  if (!m_decorated) {
    ThrowFailure(__FILE__, __LINE__, FunctionName(operation), kInvalidOperationId,
                 std::string(m_className) + " wraps no transformator to convert through");
  }
  return m_decorated;
}

std::string TransformatorDecorator::FunctionName(const char* operation) const {
  return std::string(m_className) + "::" + operation;
}

}  // namespace Tavix::CCO::Transformation
