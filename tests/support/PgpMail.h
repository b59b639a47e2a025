#pragma once

#include <QByteArray>
#include <QString>

// Mail around OpenPGP data, for the decryption tests.
namespace PgpMail {

// A single text/plain body holding the armoured text.
inline QByteArray inlineMail(const QByteArray& armoured, const QByteArray& charsetLine = {})
{
    QByteArray body = armoured;
    if (!charsetLine.isEmpty())
        body.replace("-----BEGIN PGP MESSAGE-----\n", "-----BEGIN PGP MESSAGE-----\n" + charsetLine + "\n");
    return "Message-Id: <inline@tallowin.example>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
           "From: Sender <s@tallowin.example>\r\nSubject: inline\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
        + body;
}

// PGP/MIME: the version part and the encrypted part under the given name
// (empty: no name, as many clients send it).
inline QByteArray pgpMimeMail(const QByteArray& payload, const QByteArray& name = "encrypted.asc")
{
    const QByteArray named = name.isEmpty()
        ? QByteArray()
        : "; name=\"" + name + "\"\r\nContent-Disposition: inline; filename=\"" + name + "\"";
    return "Message-Id: <mime@tallowin.example>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
           "From: Sender <s@tallowin.example>\r\nSubject: pgp/mime\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\"; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: application/pgp-encrypted\r\nContent-Description: PGP/MIME version identification"
           "\r\n\r\nVersion: 1\r\n\r\n--b1\r\nContent-Type: application/octet-stream"
        + named + "\r\n\r\n" + payload + "\r\n--b1--\r\n";
}

// The inner message of a PGP/MIME mail: an HTML body, a PDF and a signature.
inline QByteArray innerHtmlMessage()
{
    return "Content-Type: multipart/mixed; boundary=\"in\"\r\n\r\n"
           "--in\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>\xE6\x9C\xAC\xE6\x96\x87 HTML</p>\r\n"
           "--in\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nlater text\r\n"
           "--in\r\nContent-Type: application/pdf; name=\"invoice.pdf\"\r\n"
           "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "JVBERi0xLjQK\r\n"
           "--in\r\nContent-Type: application/pgp-signature; name=\"OpenPGP_signature.asc\"\r\n"
           "Content-Disposition: attachment; filename=\"OpenPGP_signature\"\r\n\r\nsig\r\n"
           "--in--\r\n";
}

} // namespace PgpMail
