/*
 * Implements the SOAP client's call path. The constructor looks the interface up in the registry
 * and refuses a name that is not registered. Invoke finds the operation, serializes the arguments
 * and lets the hook see or replace the request. It then posts the request with a SOAP 1.2 content
 * type carrying the action, and sorts the reply into an HTTP error, a non-SOAP answer, a fault or
 * a result to read. The last result text is cleared at the start of each call, so a call that
 * fails before its reply is read leaves it empty.
 */
#include "SoapClient.h"

#include "SoapFault.h"
#include "SoapReader.h"
#include "SoapWriter.h"

namespace {

// Keeps only the lowered media type: "Text/HTML; charset=utf-8" gives "text/html".
QString mediaType(const QString& contentType) {
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

} // namespace

THTTPRIO::THTTPRIO(const QString& interfaceName, TSoapTransportOptions options)
    : FInterface(InvRegistry().Find(interfaceName)), FOptions(std::move(options)) {
    if (!FInterface)
        throw EZeltError(QStringLiteral("Interface \"%1\" is not registered.").arg(interfaceName));
}

// The action "urn:Get" gives `application/soap+xml; charset=utf-8;action="urn:Get"`.
QByteArray THTTPRIO::ContentTypeFor(const QString& action) {
    return QByteArrayLiteral("application/soap+xml; charset=utf-8") + ";action=\"" + action.toUtf8() + '"';
}

TSoapValue THTTPRIO::Invoke(const QString& operation, const std::vector<TSoapView>& args) {
    const TSoapOperation* op = FInterface->FindOperation(operation);
    if (!op)
        throw EZeltError(
            QStringLiteral("Operation \"%1\" is not registered for %2.").arg(operation, FInterface->Name));
    FLastResultText.clear();
    QByteArray request = TSoapWriter::WriteRequest(*FInterface, *op, args);
    // The hook gets the request by reference; whatever it leaves there is what is posted.
    if (FOnBeforeExecute)
        FOnBeforeExecute(op->Name, request);

    const QUrl url(FURL);
    const TSoapHttpReply reply =
        TSoapHttpTransport(FOptions).Post(url, ContentTypeFor(FInterface->ActionOf(*op)), request);

    const QString type = mediaType(reply.ContentType);
    // Built only when needed, so a plain error status and a 500 without a fault raise the same
    // message, e.g. "Not Found (404) - 'url'".
    auto statusError = [&] {
        const QString statusText =
            reply.StatusText.isEmpty() ? QStringLiteral("HTTP error") : reply.StatusText;
        return ESOAPHTTPException(
            QStringLiteral("%1 (%2) - '%3'").arg(statusText).arg(reply.Status).arg(FURL), reply.Status);
    };
    // Whatever the body holds: only 500 carries a fault.
    if (reply.Status >= 300 && reply.Status != 500)
        throw statusError();
    // Checked before the 500 branch, so an HTML error page sent with 500 is reported as the wrong
    // content type, not as a status.
    if (type == u"text/plain" || type == u"text/html")
        throw EZeltError(
            QStringLiteral("The service answered with content of type \"%1\" instead of a SOAP message "
                           "(\"application/soap+xml\").")
                .arg(reply.ContentType));
    if (reply.Status == 500) {
        // A server error is an answer only when it is a fault: a result beside it is no result.
        TSoapReader::RaiseIfFault(reply.Body);
        throw statusError();
    }
    return TSoapReader::ReadResponse(reply.Body, *FInterface, *op, &FLastResultText);
}
