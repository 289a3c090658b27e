/*
 * Turns any thrown value into an AIFailure and converts failure kinds to and from their names.
 * failureFrom rethrows the stored exception to learn its type, passes known failures through and
 * hands the rest to fromDescription, which sorts them by message and type name. The type name can
 * be read only while the exception is being handled.
 */
#include "on-device-model/ai/AIFailure.h"

#include "text/Text.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vellumet {

namespace {

// parseAIFailureKind searches this table, so a kind missing here can't be parsed back from its
// name.
const AIFailure::Kind allKinds[] = {
    AIFailure::Kind::refusal,     AIFailure::Kind::guardrail,   AIFailure::Kind::context,
    AIFailure::Kind::rateLimited, AIFailure::Kind::unavailable, AIFailure::Kind::language,
    AIFailure::Kind::decoding,    AIFailure::Kind::timeout,     AIFailure::Kind::cancelled,
    AIFailure::Kind::error,
};

// The readable name of the exception being handled, "unknown" when the
// runtime cannot tell.
QString currentExceptionTypeName() {
    // Null outside a handler, and also for exceptions that carry no C++ type.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. If it fails,
    // the mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
}

// The message prefixes win over the type name. A std::runtime_error saying "disk full" matches
// nothing and becomes `error` with "std::runtime_error: disk full"; the type name comes on top of
// the 200 characters.
AIFailure fromDescription(const QString& typeName, const QString& description) {
    const QString message = text::characterPrefix(description, maxFailureMessageCharacters);
    if (message.startsWith(QLatin1String("assetsUnavailable")))
        return {AIFailure::Kind::unavailable, message};
    if (message.startsWith(QLatin1String("concurrentRequests")))
        return {AIFailure::Kind::rateLimited, message};
    if (typeName.contains(QLatin1String("ParsingError")))
        return {AIFailure::Kind::decoding, message};
    return {AIFailure::Kind::error, typeName + QStringLiteral(": ") + message};
}

} // namespace

QString rawValue(AIFailure::Kind k) {
    switch (k) {
    case AIFailure::Kind::refusal:
        return QStringLiteral("refusal");
    case AIFailure::Kind::guardrail:
        return QStringLiteral("guardrail");
    case AIFailure::Kind::context:
        return QStringLiteral("context");
    case AIFailure::Kind::rateLimited:
        return QStringLiteral("rateLimited");
    case AIFailure::Kind::unavailable:
        return QStringLiteral("unavailable");
    case AIFailure::Kind::language:
        return QStringLiteral("language");
    case AIFailure::Kind::decoding:
        return QStringLiteral("decoding");
    case AIFailure::Kind::timeout:
        return QStringLiteral("timeout");
    case AIFailure::Kind::cancelled:
        return QStringLiteral("cancelled");
    case AIFailure::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<AIFailure::Kind> parseAIFailureKind(const QString& raw) {
    for (AIFailure::Kind k : allKinds)
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

// The two specific handlers must stay ahead of std::exception, which both types derive from;
// otherwise a cancellation would be reported as `error`.
AIFailure failureFrom(std::exception_ptr error) {
    if (!error)
        return {AIFailure::Kind::error, QStringLiteral("no error")};
    try {
        std::rethrow_exception(error);
    } catch (const AIFailure& failure) {
        return failure;
    } catch (const CancellationError&) {
        return {AIFailure::Kind::cancelled, QString()};
    } catch (const std::exception& e) {
        return fromDescription(currentExceptionTypeName(), QString::fromUtf8(e.what()));
    } catch (...) {
        // A thrown value outside std::exception has no description, so only its type is reported:
        // an int gives "int: ".
        return fromDescription(currentExceptionTypeName(), QString());
    }
}

} // namespace vellumet
