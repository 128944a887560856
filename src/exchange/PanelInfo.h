#pragma once

#include "InfoTexts.h"

#include "workbench/Algorithm.h"

#include <QStringList>

class QWidget;

// The glue between the Encrypt tab's panels and the information texts:
// reads a panel's controls into the plain structs and fills them back,
// reaching each control by its fixed object name.
namespace PanelInfo {

SymmetricInfo symmetricOf(const QWidget* panel, Algorithm algorithm);
void fillSymmetric(QWidget* panel, Algorithm algorithm, const SymmetricInfo& info);
RsaInfo rsaOf(const QWidget* panel);
void fillRsa(QWidget* panel, const RsaInfo& info);
Sha3Info sha3Of(const QWidget* panel);
void fillSha3(QWidget* panel, const Sha3Info& info);

// The whole text of a panel: its name on line 1, then its writer's lines.
QStringList infoText(const QWidget* panel, Algorithm algorithm);
// Runs the panel's reader on text and fills the panel with what it read,
// also when it stopped part-way. Returns the reader's message, or empty.
QString readInfo(QWidget* panel, Algorithm algorithm, const QStringList& text, const QString& folder);
// The panel's result files, in package order: the encrypted file (and the
// tag file for AES GCM), the key file for RSA, the hashed file for SHA3.
QStringList resultFiles(const QWidget* panel, Algorithm algorithm);

} // namespace PanelInfo
