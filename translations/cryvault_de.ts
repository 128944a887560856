<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AesGcmPanel</name>
    <message>
        <source>Authentication failed: the text, the tag or the key is wrong.</source>
        <translation>Authentifizierung fehlgeschlagen: Text, Tag oder Schlüssel ist falsch.</translation>
    </message>
</context>
<context>
    <name>BatchLayout</name>
    <message>
        <source>%1 would be written outside the output folder %2: choose the files again.</source>
        <translation>%1 würde außerhalb des Ausgabeordners %2 geschrieben: Wählen Sie die Dateien erneut.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be made: choose another output folder.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden: Wählen Sie einen anderen Ausgabeordner.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChoiceRequest</name>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
</context>
<context>
    <name>CloudBrowserPanel</name>
    <message>
        <source>Box</source>
        <translation>Box</translation>
    </message>
    <message>
        <source>Dropbox</source>
        <translation>Dropbox</translation>
    </message>
    <message>
        <source>GDrive</source>
        <translation>GDrive</translation>
    </message>
    <message>
        <source>OneDrive</source>
        <translation>OneDrive</translation>
    </message>
    <message>
        <source>Amazon Drive</source>
        <translation>Amazon Drive</translation>
    </message>
    <message>
        <source> Select Cloud Storage Service </source>
        <translation> Cloudspeicherdienst wählen </translation>
    </message>
    <message>
        <source>Select Cloud Storage Service</source>
        <translation>Cloudspeicherdienst wählen</translation>
    </message>
    <message>
        <source>Cloud storage</source>
        <translation>Cloudspeicher</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Connect to Selected Cloud Storage</source>
        <translation>Mit dem gewählten Cloudspeicher verbinden</translation>
    </message>
    <message>
        <source>DisConnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Disconnect from Selected Cloud Storage</source>
        <translation>Vom gewählten Cloudspeicher trennen</translation>
    </message>
    <message>
        <source>Clear Tokens</source>
        <translation>Tokens löschen</translation>
    </message>
    <message>
        <source>Forget the stored sign-in when disconnecting</source>
        <translation>Die gespeicherte Anmeldung beim Trennen vergessen</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Add Folder to Cloud Storage</source>
        <translation>Ordner im Cloudspeicher hinzufügen</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>Upload to Cloud Storage</source>
        <translation>In den Cloudspeicher hochladen</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Download from Cloud Storage</source>
        <translation>Aus dem Cloudspeicher herunterladen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete from Cloud Storage</source>
        <translation>Aus dem Cloudspeicher löschen</translation>
    </message>
    <message>
        <source>Sign-in address</source>
        <translation>Anmeldeadresse</translation>
    </message>
    <message>
        <source>Cancel sign-in</source>
        <translation>Anmeldung abbrechen</translation>
    </message>
    <message>
        <source>&amp;Cloud items:</source>
        <translation>&amp;Cloud-Elemente:</translation>
    </message>
    <message>
        <source>Cloud items</source>
        <translation>Cloud-Elemente</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Erstellt:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Übertragungsfortschritt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel the transfer</source>
        <translation>Die Übertragung abbrechen</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Double-click to view the picture full size</source>
        <translation>Doppelklick zeigt das Bild in voller Größe</translation>
    </message>
    <message>
        <source>Are you sure to delete item:</source>
        <translation>Soll dieses Element wirklich gelöscht werden: </translation>
    </message>
    <message>
        <source>Sign in in your web browser. If it does not open, go to %1</source>
        <translation>Melden Sie sich in Ihrem Webbrowser an. Falls er sich nicht öffnet, rufen Sie %1 auf</translation>
    </message>
    <message>
        <source>uploaded</source>
        <translation>hochgeladen</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>heruntergeladen</translation>
    </message>
    <message>
        <source>%1 of %2 %3</source>
        <translation>%1 von %2 %3</translation>
    </message>
    <message>
        <source>Other (rclone remote)</source>
        <translation>Andere (rclone-Remote)</translation>
    </message>
    <message>
        <source>&amp;Remote:</source>
        <translation>&amp;Remote:</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>A remote of your own rclone configuration (rclone config)</source>
        <translation>Ein Remote Ihrer eigenen rclone-Konfiguration (rclone config)</translation>
    </message>
    <message>
        <source>Encrypted copies</source>
        <translation>Verschlüsselte Kopien</translation>
    </message>
    <message>
        <source>Upload encrypted</source>
        <translation>Verschlüsselt hochladen</translation>
    </message>
    <message>
        <source>Encrypt with AES-GCM under a fresh key, then upload the file and its tag</source>
        <translation>Mit AES-GCM unter einem neuen Schlüssel verschlüsseln, dann die Datei und ihr Tag hochladen</translation>
    </message>
    <message>
        <source>Download and decrypt</source>
        <translation>Herunterladen und entschlüsseln</translation>
    </message>
    <message>
        <source>Download an encrypted copy and decrypt it into the save-files folder</source>
        <translation>Eine verschlüsselte Kopie herunterladen und in den Ordner für Dateien entschlüsseln</translation>
    </message>
    <message>
        <source>encrypted and uploaded</source>
        <translation>verschlüsselt und hochgeladen</translation>
    </message>
    <message>
        <source>downloaded and decrypted</source>
        <translation>heruntergeladen und entschlüsselt</translation>
    </message>
</context>
<context>
    <name>CryptoMessages</name>
    <message>
        <source>The text is too long for this RSA key: encrypt a shorter text or use a longer key.</source>
        <translation>Der Text ist zu lang für diesen RSA-Schlüssel: verschlüsseln Sie einen kürzeren Text oder nehmen Sie einen längeren Schlüssel.</translation>
    </message>
    <message>
        <source>The operation failed inside the cipher library: try again.</source>
        <translation>Der Vorgang ist in der Verschlüsselungsbibliothek fehlgeschlagen: versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>There is not enough memory for this operation: close other programs or use a smaller file.</source>
        <translation>Für diesen Vorgang ist nicht genug Speicher frei: schließen Sie andere Programme oder nehmen Sie eine kleinere Datei.</translation>
    </message>
    <message>
        <source>A file cannot be opened: check that it exists and that you may read and write there.</source>
        <translation>Eine Datei lässt sich nicht öffnen: prüfen Sie, ob es sie gibt und ob Sie dort lesen und schreiben dürfen.</translation>
    </message>
    <message>
        <source>The key must be %1 characters long: generate a key or choose the key length that fits it.</source>
        <translation>Der Schlüssel muss %1 Zeichen lang sein: erzeugen Sie einen Schlüssel oder wählen Sie die Schlüssellänge, die zu ihm passt.</translation>
    </message>
    <message>
        <source>The IV must be %1 characters long: enter one of that length or choose a random IV.</source>
        <translation>Der IV muss %1 Zeichen lang sein: geben Sie einen dieser Länge ein oder wählen Sie einen zufälligen IV.</translation>
    </message>
    <message>
        <source>You must Enter or Generate a Key.</source>
        <translation>Sie müssen einen Schlüssel eingeben oder erzeugen.</translation>
    </message>
    <message>
        <source>The public key (mod) is empty: generate keys or load a key first.</source>
        <translation>Der öffentliche Schlüssel (Mod) ist leer: erzeugen Sie Schlüssel oder laden Sie zuerst einen Schlüssel.</translation>
    </message>
    <message>
        <source>The public key (exp) is empty: generate keys or load a key first.</source>
        <translation>Der öffentliche Schlüssel (Exp) ist leer: erzeugen Sie Schlüssel oder laden Sie zuerst einen Schlüssel.</translation>
    </message>
    <message>
        <source>The private key is empty: generate keys or load a key first.</source>
        <translation>Der private Schlüssel ist leer: erzeugen Sie Schlüssel oder laden Sie zuerst einen Schlüssel.</translation>
    </message>
    <message>
        <source>A key part does not fit the chosen key length: generate keys or enter the whole key.</source>
        <translation>Ein Schlüsselteil passt nicht zur gewählten Schlüssellänge: erzeugen Sie Schlüssel oder geben Sie den ganzen Schlüssel ein.</translation>
    </message>
    <message>
        <source>The IV does not fit the word size: enter one of the right length or choose a random IV.</source>
        <translation>Der IV passt nicht zur Wortgröße: geben Sie einen der richtigen Länge ein oder wählen Sie einen zufälligen IV.</translation>
    </message>
    <message>
        <source>The random number generator failed: try again.</source>
        <translation>Der Zufallszahlengenerator ist fehlgeschlagen: versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>The text is not in the chosen format: choose the format it was encrypted in.</source>
        <translation>Der Text ist nicht im gewählten Format: wählen Sie das Format, in dem er verschlüsselt wurde.</translation>
    </message>
    <message>
        <source>The text cannot be decrypted: the text or the key is wrong.</source>
        <translation>Der Text lässt sich nicht entschlüsseln: der Text oder der Schlüssel ist falsch.</translation>
    </message>
    <message>
        <source>The encrypted text is incomplete or in another format: paste it whole and check the format.</source>
        <translation>Der verschlüsselte Text ist unvollständig oder in einem anderen Format: fügen Sie ihn ganz ein und prüfen Sie das Format.</translation>
    </message>
    <message>
        <source>Authentication failed: the text, the tag or the key is wrong.</source>
        <translation>Authentifizierung fehlgeschlagen: Text, Tag oder Schlüssel ist falsch.</translation>
    </message>
    <message>
        <source>Authentication failed: the data or the key is wrong.</source>
        <translation>Authentifizierung fehlgeschlagen: die Daten oder der Schlüssel sind falsch.</translation>
    </message>
    <message>
        <source>AES takes keys of 128, 192 or 256 bits: choose one of these key lengths.</source>
        <translation>AES nimmt Schlüssel mit 128, 192 oder 256 Bit: wählen Sie eine dieser Schlüssellängen.</translation>
    </message>
    <message>
        <source>The cipher does not offer this mode: choose one from the list.</source>
        <translation>Das Verfahren bietet diesen Modus nicht: wählen Sie einen aus der Liste.</translation>
    </message>
    <message>
        <source>Without padding the text must fill whole blocks: choose a padding or change the text&apos;s length.</source>
        <translation>Ohne Auffüllung muss der Text ganze Blöcke füllen: wählen Sie eine Auffüllung oder ändern Sie die Länge des Textes.</translation>
    </message>
    <message>
        <source>SPECK does not offer this word size with this key size: choose another pair.</source>
        <translation>SPECK bietet diese Wortgröße nicht mit dieser Schlüsselgröße: wählen Sie ein anderes Paar.</translation>
    </message>
    <message>
        <source>RSA decryption failed: the key does not belong to this text, or the text is damaged.</source>
        <translation>RSA-Entschlüsselung fehlgeschlagen: der Schlüssel gehört nicht zu diesem Text oder der Text ist beschädigt.</translation>
    </message>
    <message>
        <source>The cipher library reported an error: %1</source>
        <translation>Die Verschlüsselungsbibliothek meldet einen Fehler: %1</translation>
    </message>
</context>
<context>
    <name>DisplayFilesWindow</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close this window (Esc)</source>
        <translation>Dieses Fenster schließen (Esc)</translation>
    </message>
    <message>
        <source>Display Files</source>
        <translation>Dateien anzeigen</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Miniaturansichten</translation>
    </message>
    <message>
        <source>Shown file</source>
        <translation>Angezeigte Datei</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Add the shown file to the Encrypt tab&apos;s list</source>
        <translation>Die angezeigte Datei der Liste der Registerkarte „Verschlüsseln“ hinzufügen</translation>
    </message>
    <message>
        <source>Prior</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>The previous fifty files</source>
        <translation>Die vorigen fünfzig Dateien</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>The next fifty files</source>
        <translation>Die nächsten fünfzig Dateien</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansehen</translation>
    </message>
    <message>
        <source>Show the selected picture</source>
        <translation>Das gewählte Bild zeigen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Show help</source>
        <translation>Hilfe zeigen</translation>
    </message>
    <message>
        <source>Display Photo every Click</source>
        <translation>Foto bei jedem Klick anzeigen</translation>
    </message>
</context>
<context>
    <name>EncryptTab</name>
    <message>
        <source>Encrypt all Files in above List</source>
        <translation>Alle Dateien der obigen Liste verschlüsseln</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Encrypt or decrypt all files in the list above</source>
        <translation>Alle Dateien der obigen Liste verschlüsseln oder entschlüsseln</translation>
    </message>
</context>
<context>
    <name>ExistingFileQuestion</name>
    <message>
        <source>%1 already exists. Replace it with the decrypted file, or keep both and write the decrypted file as %2?</source>
        <translation>%1 ist bereits vorhanden. Durch die entschlüsselte Datei ersetzen oder beide behalten und die entschlüsselte Datei als %2 schreiben?</translation>
    </message>
    <message>
        <source>File already exists</source>
        <translation>Datei ist bereits vorhanden</translation>
    </message>
    <message>
        <source>Keep both</source>
        <translation>Beide behalten</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The answer holds for every other file of this batch that already exists.</source>
        <translation>Die Antwort gilt für jede weitere Datei dieses Stapels, die schon vorhanden ist.</translation>
    </message>
</context>
<context>
    <name>FileNaming</name>
    <message>
        <source>The encrypted file must be different from the plain text file</source>
        <translation>Die verschlüsselte Datei muss sich von der Klartextdatei unterscheiden</translation>
    </message>
    <message>
        <source>Impossible to encrypt the file in the same file</source>
        <translation>Die Datei kann nicht in sich selbst verschlüsselt werden</translation>
    </message>
    <message>
        <source>The decrypted file must be different from the encrypted file</source>
        <translation>Die entschlüsselte Datei muss sich von der verschlüsselten unterscheiden</translation>
    </message>
    <message>
        <source>Impossible to decrypt the file in the same file</source>
        <translation>Die Datei kann nicht in sich selbst entschlüsselt werden</translation>
    </message>
    <message>
        <source>Choose a file first: double-click the file field to locate it.</source>
        <translation>Wählen Sie zuerst eine Datei: ein Doppelklick auf das Dateifeld öffnet die Auswahl.</translation>
    </message>
    <message>
        <source>The file %1 does not exist: double-click the file field to choose another.</source>
        <translation>Die Datei %1 gibt es nicht: wählen Sie mit einem Doppelklick auf das Dateifeld eine andere.</translation>
    </message>
    <message>
        <source>Enter the tag file made with %1 in the tag field.</source>
        <translation>Geben Sie im Feld für die Tag-Datei die Tag-Datei zu %1 an.</translation>
    </message>
    <message>
        <source>The tag file %1 does not exist: enter the tag file made with the encrypted file.</source>
        <translation>Die Tag-Datei %1 gibt es nicht: geben Sie die Tag-Datei an, die mit der verschlüsselten Datei entstand.</translation>
    </message>
</context>
<context>
    <name>FolderTreeModel</name>
    <message>
        <source>%1 free of %2</source>
        <translation>%1 frei von %2</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Display name</source>
        <translation>Anzeigename</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Free space and total size</source>
        <translation>Freier Platz und Gesamtgröße</translation>
    </message>
</context>
<context>
    <name>GettingStartedWindow</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Getting Started</source>
        <translation>Erste Schritte</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Tipp</translation>
    </message>
</context>
<context>
    <name>HelpTopics</name>
    <message>
        <source>Select Files</source>
        <translation>Dateien auswählen</translation>
    </message>
    <message>
        <source>Cryvault</source>
        <translation>Cryvault</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Display Files</source>
        <translation>Dateien anzeigen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Cryvault</translation>
    </message>
    <message>
        <source>&lt;p&gt;This help text is not installed (%1).&lt;/p&gt;</source>
        <translation>&lt;p&gt;Dieser Hilfetext ist nicht installiert (%1).&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Cryvault Help</source>
        <translation>Cryvault-Hilfe</translation>
    </message>
    <message>
        <source>Topics</source>
        <translation>Themen</translation>
    </message>
    <message>
        <source>Help text</source>
        <translation>Hilfetext</translation>
    </message>
    <message>
        <source>No Contents</source>
        <translation>Kein Inhalt</translation>
    </message>
</context>
<context>
    <name>HistoryList</name>
    <message>
        <source>(key unavailable)</source>
        <translation>(Schlüssel nicht verfügbar)</translation>
    </message>
</context>
<context>
    <name>HistoryTab</name>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Sortieren</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Show keys</source>
        <translation>Schlüssel zeigen</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>&amp;History</source>
        <translation>&amp;Verlauf</translation>
    </message>
    <message>
        <source>History keys are protected by a key file (no desktop secret store).</source>
        <translation>Die Schlüssel des Verlaufs sind durch eine Schlüsseldatei geschützt (kein Schlüsselspeicher des Desktops).</translation>
    </message>
    <message>
        <source>The history key is not available: entries cannot be reopened or recorded.</source>
        <translation>Der Schlüssel des Verlaufs ist nicht verfügbar: Einträge können weder geöffnet noch aufgezeichnet werden.</translation>
    </message>
    <message>
        <source>The history file could not be read. It was kept as %1 and a new, empty history was started.</source>
        <translation>Die Verlaufsdatei konnte nicht gelesen werden. Sie wurde als %1 aufbewahrt, und ein neuer, leerer Verlauf wurde begonnen.</translation>
    </message>
    <message>
        <source>Cryvault</source>
        <translation>Cryvault</translation>
    </message>
    <message>
        <source>This entry cannot be opened with the history&apos;s key; it was not reopened.</source>
        <translation>Dieser Eintrag lässt sich mit dem Schlüssel des Verlaufs nicht öffnen; er wurde nicht wiederhergestellt.</translation>
    </message>
    <message>
        <source>Do You want to Delete this Entry from the History - </source>
        <translation>Möchten Sie diesen Eintrag aus dem Verlauf löschen - </translation>
    </message>
    <message>
        <source>History is in use by another program: it is shown read-only.</source>
        <translation>Der Verlauf wird von einem anderen Programm verwendet: Er wird schreibgeschützt angezeigt.</translation>
    </message>
    <message>
        <source>%1 could be read by other users of this computer; it is now readable by you alone.</source>
        <translation>%1 konnte von anderen Benutzern dieses Computers gelesen werden; jetzt können nur Sie die Datei lesen.</translation>
    </message>
    <message>
        <source>History is in use by another program: this encryption was not recorded.</source>
        <translation>Der Verlauf wird von einem anderen Programm verwendet: Diese Verschlüsselung wurde nicht aufgezeichnet.</translation>
    </message>
</context>
<context>
    <name>LanSharePanel</name>
    <message>
        <source>Found %1.</source>
        <translation>Gefunden: %1.</translation>
    </message>
    <message>
        <source>Not paired: %1</source>
        <translation>Nicht gekoppelt: %1</translation>
    </message>
    <message>
        <source>The copies found on the network share with other apps than this one.</source>
        <translation>Die im Netzwerk gefundenen Kopien teilen mit anderen Apps als dieser.</translation>
    </message>
    <message>
        <source>%1 sent to %2 (%3).</source>
        <translation>%1 an %2 gesendet (%3).</translation>
    </message>
    <message>
        <source>No other Cryvault found on the network</source>
        <translation>Keine andere Cryvault-Kopie im Netzwerk gefunden</translation>
    </message>
    <message>
        <source>%1 was not received: %2</source>
        <translation>%1 wurde nicht empfangen: %2</translation>
    </message>
    <message>
        <source>Connect to Viewmora. Snapwell. or Slidora on WiFI</source>
        <translation>Mit Viewmora, Snapwell oder Slidora im WLAN verbinden</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Look for other copies on the local network</source>
        <translation>Nach anderen Kopien im lokalen Netzwerk suchen</translation>
    </message>
    <message>
        <source>Peers</source>
        <translation>Gegenstellen</translation>
    </message>
    <message>
        <source>Peers:</source>
        <translation>Gegenstellen:</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send the file to the selected peer</source>
        <translation>Die Datei an die gewählte Gegenstelle senden</translation>
    </message>
    <message>
        <source>File to Send</source>
        <translation>Zu sendende Datei</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansehen</translation>
    </message>
    <message>
        <source>Picture to send</source>
        <translation>Zu sendendes Bild</translation>
    </message>
    <message>
        <source>Text to send</source>
        <translation>Zu sendender Text</translation>
    </message>
    <message>
        <source>Receive File</source>
        <translation>Datei empfangen</translation>
    </message>
    <message>
        <source>Received picture</source>
        <translation>Empfangenes Bild</translation>
    </message>
    <message>
        <source>Received text</source>
        <translation>Empfangener Text</translation>
    </message>
    <message>
        <source>Looking for other copies on the network...</source>
        <translation>Suche nach anderen Kopien im Netzwerk …</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>You must Connect to another User on the same Network with Computer or Mobile Device.</source>
        <translation>Sie müssen sich mit einem anderen Benutzer im selben Netzwerk verbinden, mit einem Computer oder Mobilgerät.</translation>
    </message>
    <message>
        <source>Please, Select a Photo before Sending</source>
        <translation>Bitte wählen Sie vor dem Senden ein Foto.</translation>
    </message>
    <message>
        <source>The picture cannot be encoded as PNG.</source>
        <translation>Das Bild kann nicht als PNG kodiert werden.</translation>
    </message>
    <message>
        <source>Text Successfully Sent.</source>
        <translation>Text erfolgreich gesendet.</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Nothing was sent: the file &quot;%1&quot; cannot be opened.</source>
        <translation>Nichts wurde gesendet: Die Datei „%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Encryption Information Successfully Sent.</source>
        <translation>Verschlüsselungsinformationen erfolgreich gesendet.</translation>
    </message>
    <message>
        <source>Encryption Information and Files Successfully Sent.</source>
        <translation>Verschlüsselungsinformationen und Dateien erfolgreich gesendet.</translation>
    </message>
    <message>
        <source>the encryption information</source>
        <translation>die Verschlüsselungsinformationen</translation>
    </message>
    <message>
        <source>%1 was not sent: %2</source>
        <translation>%1 wurde nicht gesendet: %2</translation>
    </message>
    <message>
        <source>Sending %1 to %2</source>
        <translation>%1 wird an %2 gesendet</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Übertragungsfortschritt</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Sending %1 to %2 cancelled: %3 keeps nothing of it.</source>
        <translation>Senden von %1 an %2 abgebrochen: %3 behält nichts davon.</translation>
    </message>
    <message>
        <source>Sending %1 to %2 failed: %3</source>
        <translation>Senden von %1 an %2 fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>Photo Received from Device Sent.</source>
        <translation>Foto vom Gerät empfangen.</translation>
    </message>
    <message>
        <source>Text Not Received from Device.</source>
        <translation>Kein Text vom Gerät empfangen.</translation>
    </message>
    <message>
        <source>Text Received from Device Sent.</source>
        <translation>Text vom Gerät empfangen.</translation>
    </message>
    <message>
        <source>Do You want to Add this Media or Database File - %1 just Sent from %2</source>
        <translation>Möchten Sie diese Medien- oder Datenbankdatei – %1, soeben von %2 gesendet – hinzufügen?</translation>
    </message>
    <message>
        <source>Do You want to Accept this File - %1 just Sent from %2</source>
        <translation>Möchten Sie diese Datei – %1, soeben von %2 gesendet – annehmen?</translation>
    </message>
    <message>
        <source>Media %1 declined: nothing was saved.</source>
        <translation>Medium %1 abgelehnt: Nichts wurde gespeichert.</translation>
    </message>
    <message>
        <source>File %1 declined: nothing was saved.</source>
        <translation>Datei %1 abgelehnt: Nichts wurde gespeichert.</translation>
    </message>
    <message>
        <source>Saving %1</source>
        <translation>%1 wird gespeichert</translation>
    </message>
    <message>
        <source>%1 could not be saved: %2</source>
        <translation>%1 konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Media %1 Received from Device Sent. Saved as %2</source>
        <translation>Medium %1 vom Gerät empfangen. Gespeichert als %2</translation>
    </message>
    <message>
        <source>File %1 Received from Device Sent. Saved as %2</source>
        <translation>Datei %1 vom Gerät empfangen. Gespeichert als %2</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Waiting for %1 to save %2</source>
        <translation>Warten, bis %1 %2 gespeichert hat</translation>
    </message>
    <message>
        <source>%1 could not save %2: %3</source>
        <translation>%1 konnte %2 nicht speichern: %3</translation>
    </message>
    <message>
        <source>this copy cannot use that kind of resource</source>
        <translation>diese Kopie kann mit dieser Art von Ressource nichts anfangen</translation>
    </message>
    <message>
        <source>the picture cannot be read</source>
        <translation>das Bild kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the text could not be read</source>
        <translation>der Text konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>the receiver did not answer in time</source>
        <translation>der Empfänger hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>declined by the receiver</source>
        <translation>vom Empfänger abgelehnt</translation>
    </message>
    <message>
        <source>%1 just arrived from %2: open Cryvault to accept or decline it.</source>
        <translation>%1 ist gerade von %2 eingetroffen: Öffnen Sie Cryvault, um die Datei anzunehmen oder abzulehnen.</translation>
    </message>
</context>
<context>
    <name>LanSharing</name>
    <message>
        <source>Sharing on the local network is off: %1</source>
        <translation>Das Teilen im lokalen Netzwerk ist aus: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Help for this tab</source>
        <translation>Hilfe zu dieser Registerkarte</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Verschlüsseln</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>%1 is in the history: its entry is open, ready to decrypt.</source>
        <translation>%1 steht im Verlauf: der Eintrag ist geöffnet und bereit zum Entschlüsseln.</translation>
    </message>
    <message>
        <source>%1 is in the list and in the panel&apos;s file field.</source>
        <translation>%1 steht in der Liste und im Dateifeld des Bereichs.</translation>
    </message>
    <message>
        <source>Not found, so not added: %1. Check the path and open it again.</source>
        <translation>Nicht gefunden, daher nicht hinzugefügt: %1. Prüfen Sie den Pfad und öffnen Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>Files added to the list: %1</source>
        <translation>Zur Liste hinzugefügte Dateien: %1</translation>
    </message>
</context>
<context>
    <name>MediaControls</name>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Playing time</source>
        <translation>Spielzeit</translation>
    </message>
    <message>
        <source>&amp;Volume:</source>
        <translation>&amp;Lautstärke:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Player state</source>
        <translation>Wiedergabestatus</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>No sound output was found: connect speakers or headphones to hear this file.</source>
        <translation>Keine Tonausgabe gefunden: Schließen Sie Lautsprecher oder Kopfhörer an, um diese Datei zu hören.</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Wiedergabe läuft</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>This file cannot be played: it is damaged or of a kind no installed decoder knows.</source>
        <translation>Diese Datei kann nicht abgespielt werden: Sie ist beschädigt oder von einer Art, die kein installierter Decoder kennt.</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Beendet</translation>
    </message>
    <message>
        <source>This file cannot be played: %1</source>
        <translation>Diese Datei kann nicht abgespielt werden: %1</translation>
    </message>
</context>
<context>
    <name>OpenRequests</name>
    <message>
        <source>Unknown option %1: see cryvault --help.</source>
        <translation>Unbekannte Option %1: siehe cryvault --help.</translation>
    </message>
    <message>
        <source>Usage: cryvault [--encrypt] [FILE...]</source>
        <translation>Aufruf: cryvault [--encrypt] [DATEI...]</translation>
    </message>
    <message>
        <source>Opens Cryvault in the current folder with the files in its list of selected files.</source>
        <translation>Öffnet Cryvault im aktuellen Ordner mit den Dateien in der Liste der ausgewählten Dateien.</translation>
    </message>
    <message>
        <source>A single encrypted file the history knows opens its history entry, ready to decrypt.</source>
        <translation>Eine einzelne verschlüsselte Datei, die der Verlauf kennt, öffnet ihren Verlaufseintrag, bereit zum Entschlüsseln.</translation>
    </message>
    <message>
        <source>When Cryvault already runs in this folder, its window receives the files.</source>
        <translation>Läuft Cryvault in diesem Ordner bereits, erhält sein Fenster die Dateien.</translation>
    </message>
    <message>
        <source>show the files on the Encrypt tab, ready to encrypt</source>
        <translation>die Dateien auf der Registerkarte Verschlüsseln zeigen, bereit zum Verschlüsseln</translation>
    </message>
    <message>
        <source>show this text</source>
        <translation>diesen Text zeigen</translation>
    </message>
    <message>
        <source>The Cryvault window open in this folder did not take the files: close it, or start Cryvault in another folder.</source>
        <translation>Das in diesem Ordner geöffnete Cryvault-Fenster hat die Dateien nicht angenommen: schließen Sie es oder starten Sie Cryvault in einem anderen Ordner.</translation>
    </message>
    <message>
        <source>Later starts in this folder will open windows of their own: no local socket could be set up.</source>
        <translation>Spätere Starts in diesem Ordner öffnen eigene Fenster: es konnte kein lokaler Socket eingerichtet werden.</translation>
    </message>
</context>
<context>
    <name>OptionsStore</name>
    <message>
        <source>it holds other tables</source>
        <translation>sie enthält andere Tabellen</translation>
    </message>
    <message>
        <source>its table has other fields</source>
        <translation>ihre Tabelle hat andere Felder</translation>
    </message>
    <message>
        <source>%1 could not be read (%2): the default options are in force; the file was kept as %3.</source>
        <translation>%1 konnte nicht gelesen werden (%2): Es gelten die Standardoptionen; die Datei wurde als %3 aufbewahrt.</translation>
    </message>
    <message>
        <source>%1 could not be read (%2) nor moved aside: the default options are in force and will not be saved.</source>
        <translation>%1 konnte weder gelesen (%2) noch beiseitegelegt werden: Es gelten die Standardoptionen, und sie werden nicht gespeichert.</translation>
    </message>
    <message>
        <source>%1 is locked by another program: the default options are in force.</source>
        <translation>%1 ist von einem anderen Programm gesperrt: Es gelten die Standardoptionen.</translation>
    </message>
    <message>
        <source>%1 could not be opened (%2): the default options are in force.</source>
        <translation>%1 konnte nicht geöffnet werden (%2): Es gelten die Standardoptionen.</translation>
    </message>
    <message>
        <source>%1 could not be read (%2): the default options are in force.</source>
        <translation>%1 konnte nicht gelesen werden (%2): Es gelten die Standardoptionen.</translation>
    </message>
    <message>
        <source>%1 is damaged and could not be moved aside; the options were not saved.</source>
        <translation>%1 ist beschädigt und konnte nicht beiseitegelegt werden; die Optionen wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>%1 is damaged (%2); the options were not saved.</source>
        <translation>%1 ist beschädigt (%2); die Optionen wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>%1 could not be opened (%2); the options were not saved.</source>
        <translation>%1 konnte nicht geöffnet werden (%2); die Optionen wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>%1 could not be written (%2).</source>
        <translation>%1 konnte nicht geschrieben werden (%2).</translation>
    </message>
</context>
<context>
    <name>OptionsTab</name>
    <message>
        <source>Save Files Folder</source>
        <translation>Ordner für Dateien</translation>
    </message>
    <message>
        <source>Select Color</source>
        <translation>Farbe wählen</translation>
    </message>
    <message>
        <source>Image File Color</source>
        <translation>Farbe für Bilder</translation>
    </message>
    <message>
        <source>Document File Color</source>
        <translation>Farbe für Dokumente</translation>
    </message>
    <message>
        <source>Video File Color</source>
        <translation>Farbe für Videos</translation>
    </message>
    <message>
        <source>Music File Color</source>
        <translation>Farbe für Musik</translation>
    </message>
    <message>
        <source>Sound File Color</source>
        <translation>Farbe für Klänge</translation>
    </message>
    <message>
        <source>Database File Color</source>
        <translation>Farbe für Datenbanken</translation>
    </message>
    <message>
        <source>Folder Color</source>
        <translation>Farbe für Ordner</translation>
    </message>
    <message>
        <source>Tile Font Color</source>
        <translation>Schriftfarbe der Kacheln</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Styles</source>
        <translation>Stile</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Default Folder containing Files sent or ZipFiles created. - Double Click to locate</source>
        <translation>Ordner für empfangene Dateien und erstellte Zip-Pakete. – Doppelklick zum Auswählen</translation>
    </message>
    <message>
        <source>Save Files Folder:</source>
        <translation>Ordner für Dateien:</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Enter the name you want to show on other computers on the LAN</source>
        <translation>Der Name, den andere Computer im lokalen Netz sehen sollen</translation>
    </message>
    <message>
        <source>Enter User Name to appear to other Computers and Devices</source>
        <translation>Benutzername für andere Computer und Geräte</translation>
    </message>
    <message>
        <source>Colour category</source>
        <translation>Farbkategorie</translation>
    </message>
    <message>
        <source>Select Color for Folder Tile</source>
        <translation>Farbe für Kacheln wählen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Pick the colour of the selected category</source>
        <translation>Farbe der gewählten Kategorie wählen</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>Sample</source>
        <translation>Beispiel</translation>
    </message>
    <message>
        <source>Sample:</source>
        <translation>Beispiel:</translation>
    </message>
    <message>
        <source>Use External Media Viewer</source>
        <translation>Externe Medienanzeige verwenden</translation>
    </message>
    <message>
        <source>Use Other Photo , Text , and Media Player by OS</source>
        <translation>Bilder, Texte und Medien mit den Programmen des Systems öffnen</translation>
    </message>
    <message>
        <source>Use enc as Encrypted File Extension</source>
        <translation>enc als Endung verschlüsselter Dateien</translation>
    </message>
    <message>
        <source>Show Start up Tips</source>
        <translation>Tipps beim Start zeigen</translation>
    </message>
    <message>
        <source>Show Getting Started Tips when app runs</source>
        <translation>Beim Start die Tipps „Erste Schritte“ zeigen</translation>
    </message>
    <message>
        <source>Share with Photo Apps</source>
        <translation>Mit Foto-Apps teilen</translation>
    </message>
    <message>
        <source>Share with Encryption App Only</source>
        <translation>Nur mit der Verschlüsselungs-App teilen</translation>
    </message>
    <message>
        <source>Built-in styles</source>
        <translation>Eingebaute Stile</translation>
    </message>
    <message>
        <source>Built-in styles:</source>
        <translation>Eingebaute Stile:</translation>
    </message>
    <message>
        <source>  Share Files with Quillon Apps </source>
        <translation>  Dateien mit Quillon-Apps teilen </translation>
    </message>
    <message>
        <source>Folder does not exist. Double click/Tap Folder Field at top to locate folder.</source>
        <translation>Der Ordner existiert nicht. Doppelklicken oder tippen Sie oben auf das Ordnerfeld, um einen Ordner zu wählen.</translation>
    </message>
    <message>
        <source>Pairing Password</source>
        <translation>Kopplungspasswort</translation>
    </message>
    <message>
        <source>Copies on the network pair only when they use the same password. Saved with the options; it takes effect at the next start.</source>
        <translation>Kopien im Netzwerk koppeln sich nur, wenn sie dasselbe Passwort verwenden. Es wird mit den Optionen gespeichert und gilt ab dem nächsten Start.</translation>
    </message>
    <message>
        <source>Pairing Password:</source>
        <translation>Kopplungspasswort:</translation>
    </message>
</context>
<context>
    <name>PackageActions</name>
    <message>
        <source>UnZip</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Zip Files (*.zip)</source>
        <translation>Zip-Dateien (*.zip)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Nothing to Zip: the file &quot;%1&quot; does not exist.</source>
        <translation>Nichts zu packen: Die Datei „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>Put the recipient&apos;s public key into the RSA panel first.</source>
        <translation>Geben Sie zuerst den öffentlichen Schlüssel des Empfängers im RSA-Bereich ein.</translation>
    </message>
    <message>
        <source>Packing %1</source>
        <translation>Packe %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; gives no name for an unpack folder.</source>
        <translation>„%1“ ergibt keinen Namen für einen Entpackordner.</translation>
    </message>
    <message>
        <source>Unpacking %1</source>
        <translation>Entpacke %1</translation>
    </message>
    <message>
        <source>Unpacked into %1; its information names no algorithm of this program.</source>
        <translation>Nach %1 entpackt; die Informationen nennen keinen Algorithmus dieses Programms.</translation>
    </message>
    <message>
        <source>Unpacked %1 Files Into %2</source>
        <translation>%1 Dateien nach %2 entpackt</translation>
    </message>
    <message>
        <source>Unprotected package</source>
        <translation>Ungeschütztes Paket</translation>
    </message>
    <message>
        <source>Open it only if you know where it came from: its files and the key in it may be an attacker&apos;s.</source>
        <translation>Öffnen Sie es nur, wenn Sie wissen, woher es stammt: Seine Dateien und der Schlüssel darin können von einem Angreifer sein.</translation>
    </message>
    <message>
        <source>Open as an open package</source>
        <translation>Als offenes Paket öffnen</translation>
    </message>
    <message>
        <source>Nothing was unpacked.</source>
        <translation>Es wurde nichts entpackt.</translation>
    </message>
</context>
<context>
    <name>PackageToolbar</name>
    <message>
        <source>Zip</source>
        <translation>Zip</translation>
    </message>
    <message>
        <source>UnZip</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Pack the result files of this panel with their settings and key into a zip package</source>
        <translation>Die Ergebnisdateien dieses Bereichs mit Einstellungen und Schlüssel in ein Zip-Paket packen</translation>
    </message>
    <message>
        <source>Open a zip package and fill its panel</source>
        <translation>Ein Zip-Paket öffnen und seinen Bereich füllen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send this panel&apos;s settings, key and result files to the selected peer on the Share tab</source>
        <translation>Einstellungen, Schlüssel und Ergebnisdateien dieses Bereichs an die auf der Registerkarte „Teilen“ gewählte Gegenstelle senden</translation>
    </message>
</context>
<context>
    <name>PassphraseFields</name>
    <message>
        <source>Passphrase</source>
        <translation>Passphrase</translation>
    </message>
    <message>
        <source>&amp;Passphrase:</source>
        <translation>&amp;Passphrase:</translation>
    </message>
    <message>
        <source>Confirm passphrase</source>
        <translation>Passphrase bestätigen</translation>
    </message>
    <message>
        <source>&amp;Confirm passphrase:</source>
        <translation>Passphrase &amp;bestätigen:</translation>
    </message>
    <message>
        <source>Passphrase problem</source>
        <translation>Problem mit der Passphrase</translation>
    </message>
    <message>
        <source>Enter a passphrase.</source>
        <translation>Geben Sie eine Passphrase ein.</translation>
    </message>
    <message>
        <source>Enter the passphrase.</source>
        <translation>Geben Sie die Passphrase ein.</translation>
    </message>
    <message>
        <source>The two passphrases differ.</source>
        <translation>Die beiden Passphrasen unterscheiden sich.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>PictureFile</name>
    <message>
        <source>%1 cannot be opened: check that it exists and that you may read it.</source>
        <translation>%1 kann nicht geöffnet werden: Prüfen Sie, ob die Datei existiert und Sie sie lesen dürfen.</translation>
    </message>
    <message>
        <source>%1 pictures cannot be shown.</source>
        <translation>%1-Bilder können nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>The picture %1 is damaged and cannot be shown.</source>
        <translation>Das Bild %1 ist beschädigt und kann nicht angezeigt werden.</translation>
    </message>
</context>
<context>
    <name>ProgressText</name>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>noch %1</translation>
    </message>
</context>
<context>
    <name>ProtectionDialog</name>
    <message>
        <source>Zip</source>
        <translation>Packen</translation>
    </message>
    <message>
        <source>Readable by anyone who has the package</source>
        <translation>Lesbar für jeden, der das Paket hat</translation>
    </message>
    <message>
        <source>Protect with a passphrase</source>
        <translation>Mit einer Passphrase schützen</translation>
    </message>
    <message>
        <source>Protect for a recipient&apos;s RSA public key (from the RSA panel)</source>
        <translation>Für den öffentlichen RSA-Schlüssel eines Empfängers schützen (aus dem RSA-Bereich)</translation>
    </message>
    <message>
        <source>UnZip</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>This package is protected with a passphrase.</source>
        <translation>Dieses Paket ist mit einer Passphrase geschützt.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Help for this window</source>
        <translation>Hilfe zu diesem Fenster</translation>
    </message>
    <message>
        <source>The package&apos;s key is damaged.</source>
        <translation>Der Schlüssel des Pakets ist beschädigt.</translation>
    </message>
    <message>
        <source>The package&apos;s key uses a key derivation this program does not accept.</source>
        <translation>Der Schlüssel des Pakets verwendet eine Schlüsselableitung, die dieses Programm nicht annimmt.</translation>
    </message>
    <message>
        <source>This package is protected with a passphrase.</source>
        <translation>Dieses Paket ist mit einer Passphrase geschützt.</translation>
    </message>
    <message>
        <source>The passphrase does not open this package.</source>
        <translation>Die Passphrase öffnet dieses Paket nicht.</translation>
    </message>
    <message>
        <source>This package is protected for a recipient&apos;s RSA key: a private key is needed.</source>
        <translation>Dieses Paket ist für den RSA-Schlüssel eines Empfängers geschützt: Ein privater Schlüssel wird benötigt.</translation>
    </message>
    <message>
        <source>The private key does not open this package.</source>
        <translation>Der private Schlüssel öffnet dieses Paket nicht.</translation>
    </message>
    <message>
        <source>a member without a usable name</source>
        <translation>ein Eintrag ohne brauchbaren Namen</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; names a folder, a drive or a path</source>
        <translation>der Eintrag „%1“ nennt einen Ordner, ein Laufwerk oder einen Pfad</translation>
    </message>
    <message>
        <source>a member name with control characters</source>
        <translation>ein Eintragsname mit Steuerzeichen</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; names a parent folder</source>
        <translation>der Eintrag „%1“ nennt einen übergeordneten Ordner</translation>
    </message>
    <message>
        <source>a member name longer than a file name may be</source>
        <translation>ein Eintragsname, der länger ist als ein Dateiname sein darf</translation>
    </message>
    <message>
        <source>it has more members than a package holds (%1)</source>
        <translation>es hat mehr Einträge, als ein Paket fasst (%1)</translation>
    </message>
    <message>
        <source>a member cannot be read</source>
        <translation>ein Eintrag kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is a link or a folder, not a file</source>
        <translation>der Eintrag „%1“ ist ein Link oder Ordner, keine Datei</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is encrypted by the zip format</source>
        <translation>der Eintrag „%1“ ist mit dem Zip-Format verschlüsselt</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; uses an unknown compression</source>
        <translation>der Eintrag „%1“ verwendet eine unbekannte Kompression</translation>
    </message>
    <message>
        <source>the name &quot;%1&quot; occurs twice</source>
        <translation>der Name „%1“ kommt zweimal vor</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; claims an impossible size</source>
        <translation>der Eintrag „%1“ gibt eine unmögliche Größe an</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; expands beyond any sane compression</source>
        <translation>der Eintrag „%1“ entpackt sich weit über jede vernünftige Kompression hinaus</translation>
    </message>
    <message>
        <source>The package was refused and nothing was unpacked: %1.</source>
        <translation>Das Paket wurde abgelehnt, und nichts wurde entpackt: %1.</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; cannot be read</source>
        <translation>der Eintrag „%1“ kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is damaged</source>
        <translation>der Eintrag „%1“ ist beschädigt</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is larger than it declares</source>
        <translation>der Eintrag „%1“ ist größer als angegeben</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is shorter than it declares</source>
        <translation>der Eintrag „%1“ ist kürzer als angegeben</translation>
    </message>
    <message>
        <source>Cannot read the file &quot;%1&quot;.</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>A package cannot hold two files named &quot;%1&quot;.</source>
        <translation>Ein Paket kann nicht zwei Dateien namens „%1“ enthalten.</translation>
    </message>
    <message>
        <source>A protected package needs a passphrase.</source>
        <translation>Ein geschütztes Paket braucht eine Passphrase.</translation>
    </message>
    <message>
        <source>The package key cannot be sealed: %1</source>
        <translation>Der Paketschlüssel kann nicht versiegelt werden: %1</translation>
    </message>
    <message>
        <source>Cannot create &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot add &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht hinzugefügt werden: %2</translation>
    </message>
    <message>
        <source>Cannot assemble the package: %1</source>
        <translation>Das Paket kann nicht zusammengestellt werden: %1</translation>
    </message>
    <message>
        <source>Zip cancelled; no package was written.</source>
        <translation>Packen abgebrochen; es wurde kein Paket geschrieben.</translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>it is not a readable zip file (%1)</source>
        <translation>es ist keine lesbare Zip-Datei (%1)</translation>
    </message>
    <message>
        <source>it carries two package keys</source>
        <translation>es enthält zwei Paketschlüssel</translation>
    </message>
    <message>
        <source>The Zip File required is specific for Cryvault and must be created by Cryvault.</source>
        <translation>Die Zip-Datei muss eine Cryvault-Zip-Datei sein und von Cryvault erstellt werden.</translation>
    </message>
    <message>
        <source>its key or information member is oversized</source>
        <translation>sein Schlüssel- oder Informationseintrag ist übergroß</translation>
    </message>
    <message>
        <source>its key or information member is damaged</source>
        <translation>sein Schlüssel- oder Informationseintrag ist beschädigt</translation>
    </message>
    <message>
        <source>Nothing was unpacked.</source>
        <translation>Es wurde nichts entpackt.</translation>
    </message>
    <message>
        <source>The package&apos;s information cannot be decrypted. Nothing was unpacked.</source>
        <translation>Die Informationen des Pakets können nicht entschlüsselt werden. Es wurde nichts entpackt.</translation>
    </message>
    <message>
        <source>Cannot create the folder &quot;%1&quot;.</source>
        <translation>Der Ordner „%1“ kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>its members need more space than is free</source>
        <translation>seine Einträge brauchen mehr Platz als frei ist</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a file, not a folder.</source>
        <translation>„%1“ ist eine Datei, kein Ordner.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a folder in &quot;%2&quot;.</source>
        <translation>„%1“ ist ein Ordner in „%2“.</translation>
    </message>
    <message>
        <source>Cannot create a working folder in &quot;%1&quot;.</source>
        <translation>In „%1“ kann kein Arbeitsordner angelegt werden.</translation>
    </message>
    <message>
        <source>UnZip cancelled; nothing was unpacked.</source>
        <translation>Entpacken abgebrochen; es wurde nichts entpackt.</translation>
    </message>
    <message>
        <source>Cannot place &quot;%1&quot; in &quot;%2&quot;: %3</source>
        <translation>„%1“ kann nicht in „%2“ abgelegt werden: %3</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name for new folder</source>
        <translation>Name des neuen Ordners</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>The package asks for %1 rounds of key derivation; more than %2 are refused, as every attempt would keep this computer busy for a long time.</source>
        <translation>Das Paket verlangt %1 Runden Schlüsselableitung; mehr als %2 werden abgelehnt, da jeder Versuch diesen Computer lange beschäftigen würde.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>Cannot read the file &quot;%1&quot;: %2</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>its manifest was made for another kind of protection</source>
        <translation>sein Manifest wurde für eine andere Art des Schutzes erstellt</translation>
    </message>
    <message>
        <source>its manifest lists &quot;%1&quot; twice</source>
        <translation>sein Manifest führt „%1“ zweimal auf</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; was not packed by its maker</source>
        <translation>der Eintrag „%1“ wurde nicht von seinem Ersteller gepackt</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; was changed after packing</source>
        <translation>der Eintrag „%1“ wurde nach dem Packen verändert</translation>
    </message>
    <message>
        <source>the member &quot;%1&quot; is missing</source>
        <translation>der Eintrag „%1“ fehlt</translation>
    </message>
    <message>
        <source>This package is not protected: anyone could have made or changed it.</source>
        <translation>Dieses Paket ist nicht geschützt: Jeder könnte es erstellt oder verändert haben.</translation>
    </message>
    <message>
        <source>its manifest does not belong to its key</source>
        <translation>sein Manifest gehört nicht zu seinem Schlüssel</translation>
    </message>
    <message>
        <source>its manifest is missing</source>
        <translation>sein Manifest fehlt</translation>
    </message>
    <message>
        <source>its manifest does not verify: the package was changed or damaged</source>
        <translation>sein Manifest lässt sich nicht bestätigen: Das Paket wurde verändert oder beschädigt</translation>
    </message>
    <message>
        <source>This package was made in the first protected form: it is not tamper-proof, so a change to its files would go unnoticed.</source>
        <translation>Dieses Paket hat die erste geschützte Form: Es ist nicht fälschungssicher, eine Änderung seiner Dateien bliebe also unbemerkt.</translation>
    </message>
</context>
<context>
    <name>ReceivedResource</name>
    <message>
        <source>the receiver did not keep it</source>
        <translation>der Empfänger hat sie nicht behalten</translation>
    </message>
</context>
<context>
    <name>RsaKeyDialog</name>
    <message>
        <source>Export key</source>
        <translation>Schlüssel exportieren</translation>
    </message>
    <message>
        <source>Public key (SubjectPublicKeyInfo PEM)</source>
        <translation>Öffentlicher Schlüssel (SubjectPublicKeyInfo PEM)</translation>
    </message>
    <message>
        <source>Private key (PKCS #8 PEM)</source>
        <translation>Privater Schlüssel (PKCS #8 PEM)</translation>
    </message>
    <message>
        <source>A passphrase encrypts the private key; leave it empty to write the key unencrypted.</source>
        <translation>Eine Passphrase verschlüsselt den privaten Schlüssel; lassen Sie sie leer, um den Schlüssel unverschlüsselt zu schreiben.</translation>
    </message>
    <message>
        <source>Import key</source>
        <translation>Schlüssel importieren</translation>
    </message>
    <message>
        <source>This private key is encrypted.</source>
        <translation>Dieser private Schlüssel ist verschlüsselt.</translation>
    </message>
    <message>
        <source>Key files (*.pem *.der *.key *.pub *.crt *.cer);;All files (*)</source>
        <translation>Schlüsseldateien (*.pem *.der *.key *.pub *.crt *.cer);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>RsaPanel</name>
    <message>
        <source>Key length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Public Key (mod)</source>
        <translation>Öffentlicher Schlüssel (Mod)</translation>
    </message>
    <message>
        <source>Private Key</source>
        <translation>Privater Schlüssel</translation>
    </message>
    <message>
        <source>Public Key (exp)</source>
        <translation>Öffentlicher Schlüssel (Exp)</translation>
    </message>
    <message>
        <source>Generate Keys</source>
        <translation>Schlüssel erzeugen</translation>
    </message>
    <message>
        <source>Plain text</source>
        <translation>Klartext</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypted text</source>
        <translation>Verschlüsselter Text</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Entschlüsseln</translation>
    </message>
    <message>
        <source>Text to sign</source>
        <translation>Zu signierender Text</translation>
    </message>
    <message>
        <source>Sign</source>
        <translation>Signieren</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Signatur</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>Key or text file to save</source>
        <translation>Zu speichernde Schlüssel- oder Textdatei</translation>
    </message>
    <message>
        <source>Double Click to Find File Location to Save.</source>
        <translation>Doppelklick, um den Speicherort zu wählen.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>In Datei speichern</translation>
    </message>
    <message>
        <source>Key Length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Public Key (mod):</source>
        <translation>Öffentlicher Schlüssel (Mod):</translation>
    </message>
    <message>
        <source>Private Key:</source>
        <translation>Privater Schlüssel:</translation>
    </message>
    <message>
        <source>Public Key (exp):</source>
        <translation>Öffentlicher Schlüssel (Exp):</translation>
    </message>
    <message>
        <source>Import key…</source>
        <translation>Importieren …</translation>
    </message>
    <message>
        <source>Import key</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Export key…</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>Export key</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>You must Enter or Generate a Key.</source>
        <translation>Sie müssen einen Schlüssel eingeben oder erzeugen.</translation>
    </message>
    <message>
        <source>RSA Encryption Complete.</source>
        <translation>RSA-Verschlüsselung abgeschlossen.</translation>
    </message>
    <message>
        <source>RSA Decryption Complete.</source>
        <translation>RSA-Entschlüsselung abgeschlossen.</translation>
    </message>
    <message>
        <source>Verification Complete</source>
        <translation>Prüfung abgeschlossen</translation>
    </message>
    <message>
        <source>Verification failed: the signature does not match.</source>
        <translation>Prüfung fehlgeschlagen: Die Signatur stimmt nicht überein.</translation>
    </message>
    <message>
        <source>File: </source>
        <translation>Datei: </translation>
    </message>
    <message>
        <source> Saved.</source>
        <translation> gespeichert.</translation>
    </message>
    <message>
        <source>Generating Keys</source>
        <translation>Schlüssel werden erzeugt</translation>
    </message>
    <message>
        <source>Generating Keys Finished.</source>
        <translation>Schlüsselerzeugung abgeschlossen.</translation>
    </message>
    <message>
        <source>Generating Keys. Please Wait, this may take a few minutes.</source>
        <translation>Schlüssel werden erzeugt. Bitte warten, das kann einige Minuten dauern.</translation>
    </message>
    <message>
        <source>The key file cannot be read: %1</source>
        <translation>Die Schlüsseldatei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The file is too large to be a key.</source>
        <translation>Die Datei ist zu groß für einen Schlüssel.</translation>
    </message>
    <message>
        <source>The key cannot be imported: %1</source>
        <translation>Der Schlüssel kann nicht importiert werden: %1</translation>
    </message>
    <message>
        <source>Key imported from %1.</source>
        <translation>Schlüssel aus %1 importiert.</translation>
    </message>
    <message>
        <source>RSA Key Length not supported</source>
        <translation>RSA-Schlüssellänge wird nicht unterstützt</translation>
    </message>
    <message>
        <source>There is no private key to export.</source>
        <translation>Es gibt keinen privaten Schlüssel zum Exportieren.</translation>
    </message>
    <message>
        <source>Private key exported to %1.</source>
        <translation>Privater Schlüssel nach %1 exportiert.</translation>
    </message>
    <message>
        <source>Public key exported to %1.</source>
        <translation>Öffentlicher Schlüssel nach %1 exportiert.</translation>
    </message>
    <message>
        <source>The key cannot be exported: %1</source>
        <translation>Der Schlüssel kann nicht exportiert werden: %1</translation>
    </message>
    <message>
        <source>Another operation is running: wait for it or cancel it.</source>
        <translation>Ein anderer Vorgang läuft: Warten Sie auf ihn oder brechen Sie ihn ab.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>The file %1 already exists: enter another name to save under.</source>
        <translation>Die Datei %1 gibt es schon: geben Sie einen anderen Namen zum Speichern an.</translation>
    </message>
</context>
<context>
    <name>Scrambler</name>
    <message>
        <source>Each scrambler table must hold 92 characters.</source>
        <translation>Jede Verwürfelungstabelle muss 92 Zeichen enthalten.</translation>
    </message>
    <message>
        <source>The scrambler tables may hold printable ASCII characters only.</source>
        <translation>Die Verwürfelungstabellen dürfen nur druckbare ASCII-Zeichen enthalten.</translation>
    </message>
    <message>
        <source>The scrambler tables must hold every letter and digit.</source>
        <translation>Die Verwürfelungstabellen müssen jeden Buchstaben und jede Ziffer enthalten.</translation>
    </message>
    <message>
        <source>Both scrambler tables must hold the same characters.</source>
        <translation>Beide Verwürfelungstabellen müssen dieselben Zeichen enthalten.</translation>
    </message>
</context>
<context>
    <name>SelectStyleWindow</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Select Style</source>
        <translation>Stil wählen</translation>
    </message>
    <message>
        <source>Styles</source>
        <translation>Stile</translation>
    </message>
</context>
<context>
    <name>SelectTab</name>
    <message>
        <source>View</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Show the current file</source>
        <translation>Die aktuelle Datei zeigen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Add the selected file to the Encrypt tab&apos;s list</source>
        <translation>Die gewählte Datei der Liste der Registerkarte „Verschlüsseln“ hinzufügen</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Toggle</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Switch between the folder tree and the tiles</source>
        <translation>Zwischen Ordnerbaum und Kacheln wechseln</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Show help</source>
        <translation>Hilfe zeigen</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Folder tree</source>
        <translation>Ordnerbaum</translation>
    </message>
    <message>
        <source>Please Select a File below.</source>
        <translation>Bitte wählen Sie unten eine Datei.</translation>
    </message>
</context>
<context>
    <name>SelectedFilesList</name>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Zeigen</translation>
    </message>
    <message>
        <source>Selected files</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Files to work on: click one to put it into the panel&apos;s file field</source>
        <translation>Zu bearbeitende Dateien: Ein Klick setzt die Datei in das Dateifeld des Bereichs</translation>
    </message>
    <message>
        <source>Choose files and add them to the list</source>
        <translation>Dateien wählen und der Liste hinzufügen</translation>
    </message>
    <message>
        <source>View the selected file</source>
        <translation>Die gewählte Datei ansehen</translation>
    </message>
    <message>
        <source>Selected &amp;files</source>
        <translation>&amp;Auswahl</translation>
    </message>
    <message>
        <source>Include hidden files</source>
        <translation>Versteckte Dateien einbeziehen</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Folder: choose a folder; its files and those of its subfolders join the list</source>
        <translation>Ordner: einen Ordner wählen; seine Dateien und die seiner Unterordner kommen in die Liste</translation>
    </message>
    <message>
        <source>A folder added to the list adds its hidden files and folders too</source>
        <translation>Ein Ordner, der in die Liste kommt, bringt auch seine versteckten Dateien und Ordner mit</translation>
    </message>
    <message>
        <source>Select a folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Another operation is running: add the folder once it has ended.</source>
        <translation>Ein anderer Vorgang läuft: Fügen Sie den Ordner hinzu, wenn er beendet ist.</translation>
    </message>
    <message>
        <source>Listing %1</source>
        <translation>%1 wird aufgelistet</translation>
    </message>
    <message>
        <source>Listing cancelled: no file of the folder was added.</source>
        <translation>Auflisten abgebrochen: Keine Datei des Ordners wurde hinzugefügt.</translation>
    </message>
    <message numerus="yes">
        <source> Left out: %n hidden file(s) or folder(s).</source>
        <translation>
            <numerusform> Ausgelassen: %n versteckte Datei oder versteckter Ordner.</numerusform>
            <numerusform> Ausgelassen: %n versteckte Dateien oder Ordner.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> Left out: %n link(s) leading out of the folder.</source>
        <translation>
            <numerusform> Ausgelassen: %n Verknüpfung, die aus dem Ordner hinausführt.</numerusform>
            <numerusform> Ausgelassen: %n Verknüpfungen, die aus dem Ordner hinausführen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %n folder(s) could not be read.</source>
        <translation>
            <numerusform> %n Ordner konnte nicht gelesen werden.</numerusform>
            <numerusform> %n Ordner konnten nicht gelesen werden.</numerusform>
        </translation>
    </message>
    <message>
        <source>No new file was found in %1.</source>
        <translation>In %1 wurde keine neue Datei gefunden.</translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation>Ordner hinzufügen</translation>
    </message>
    <message numerus="yes">
        <source>%1 holds %n file(s), those of its subfolders included. Add them all to the list?</source>
        <translation>
            <numerusform>%1 enthält %n Datei, die seiner Unterordner eingeschlossen. Zur Liste hinzufügen?</numerusform>
            <numerusform>%1 enthält %n Dateien, die seiner Unterordner eingeschlossen. Alle zur Liste hinzufügen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Add all</source>
        <translation>Alle hinzufügen</translation>
    </message>
    <message>
        <source>No file of %1 was added.</source>
        <translation>Keine Datei aus %1 wurde hinzugefügt.</translation>
    </message>
    <message numerus="yes">
        <source>Added %n file(s) from %1.</source>
        <translation>
            <numerusform>%n Datei aus %1 hinzugefügt.</numerusform>
            <numerusform>%n Dateien aus %1 hinzugefügt.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Sha3Panel</name>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Key length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Output bytes</source>
        <translation>Ausgabebytes</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Text to hash</source>
        <translation>Zu hashender Text</translation>
    </message>
    <message>
        <source>Hash</source>
        <translation>Hashen</translation>
    </message>
    <message>
        <source>Hash text</source>
        <translation>Text hashen</translation>
    </message>
    <message>
        <source>Hash of the text</source>
        <translation>Hash des Textes</translation>
    </message>
    <message>
        <source>File to hash</source>
        <translation>Zu hashende Datei</translation>
    </message>
    <message>
        <source>Double click to Select File and Location</source>
        <translation>Doppelklick, um Datei und Ort zu wählen</translation>
    </message>
    <message>
        <source>Hash File</source>
        <translation>Datei hashen</translation>
    </message>
    <message>
        <source>Hash file</source>
        <translation>Datei hashen</translation>
    </message>
    <message>
        <source>Hash of the file</source>
        <translation>Hash der Datei</translation>
    </message>
    <message>
        <source>Key Length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Another operation is running: wait until it ends or cancel it.</source>
        <translation>Ein anderer Vorgang läuft: Warten Sie, bis er endet, oder brechen Sie ihn ab.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
</context>
<context>
    <name>ShareTab</name>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
</context>
<context>
    <name>Shortcuts</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>StatusClock</name>
    <message>
        <source>Date and time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Status: %1</translation>
    </message>
</context>
<context>
    <name>StyleCatalogue</name>
    <message>
        <source>Copper</source>
        <translation>Kupfer</translation>
    </message>
    <message>
        <source>Coral</source>
        <translation>Koralle</translation>
    </message>
    <message>
        <source>Diamond</source>
        <translation>Diamant</translation>
    </message>
    <message>
        <source>Jet</source>
        <translation>Jett</translation>
    </message>
    <message>
        <source>Emerald</source>
        <translation>Smaragd</translation>
    </message>
    <message>
        <source>Vapor</source>
        <translation>Dunst</translation>
    </message>
    <message>
        <source>Sterling</source>
        <translation>Sterling</translation>
    </message>
    <message>
        <source>Radiant</source>
        <translation>Strahlend</translation>
    </message>
    <message>
        <source>Coral 2</source>
        <translation>Koralle 2</translation>
    </message>
</context>
<context>
    <name>SymmetricPanel</name>
    <message>
        <source>Plain text</source>
        <translation>Klartext</translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation>Verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypted text</source>
        <translation>Verschlüsselter Text</translation>
    </message>
    <message>
        <source>Decrypt</source>
        <translation>Entschlüsseln</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Plain file</source>
        <translation>Klartextdatei</translation>
    </message>
    <message>
        <source>Encrypt file</source>
        <translation>Datei verschlüsseln</translation>
    </message>
    <message>
        <source>Encrypted file</source>
        <translation>Verschlüsselte Datei</translation>
    </message>
    <message>
        <source>Decrypt file</source>
        <translation>Datei entschlüsseln</translation>
    </message>
    <message>
        <source>Tag file</source>
        <translation>Tag-Datei</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Key length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Key Length</source>
        <translation>Schlüssellänge</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Generate</source>
        <translation>Erzeugen</translation>
    </message>
    <message>
        <source>You must Enter or Generate a Key.</source>
        <translation>Sie müssen einen Schlüssel eingeben oder erzeugen.</translation>
    </message>
    <message>
        <source>Double Click to Locate File.</source>
        <translation>Doppelklick, um eine Datei zu wählen.</translation>
    </message>
    <message>
        <source>You must select a File to Encrypt. Select from List above or Double Click here.</source>
        <translation>Sie müssen eine Datei zum Verschlüsseln wählen. Wählen Sie sie aus der Liste oben oder doppelklicken Sie hier.</translation>
    </message>
    <message>
        <source>Choose the mode, the format and the key length before encrypting.</source>
        <translation>Wählen Sie vor dem Verschlüsseln Modus, Format und Schlüssellänge.</translation>
    </message>
    <message>
        <source>Authentication failed: the file, the tag or the key is wrong.</source>
        <translation>Authentifizierung fehlgeschlagen: Datei, Tag oder Schlüssel ist falsch.</translation>
    </message>
    <message>
        <source>The file cannot be decrypted: the file or the key is wrong.</source>
        <translation>Die Datei kann nicht entschlüsselt werden: Datei oder Schlüssel ist falsch.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
    <message>
        <source>Another operation is running: wait until it ends or cancel it.</source>
        <translation>Ein anderer Vorgang läuft: Warten Sie, bis er endet, oder brechen Sie ihn ab.</translation>
    </message>
    <message>
        <source>Nothing was decrypted; %1 was left as it was.</source>
        <translation>Es wurde nichts entschlüsselt; %1 blieb unverändert.</translation>
    </message>
    <message>
        <source>Encrypted %1 → %2 (%3 in %4 s)</source>
        <translation>%1 verschlüsselt → %2 (%3 in %4 s)</translation>
    </message>
    <message>
        <source>Decrypted %1 → %2 (%3 in %4 s)</source>
        <translation>%1 entschlüsselt → %2 (%3 in %4 s)</translation>
    </message>
    <message numerus="yes">
        <source>Encrypted %n file(s) (%1 in %2 s)</source>
        <translation>
            <numerusform>%n Datei verschlüsselt (%1 in %2 s)</numerusform>
            <numerusform>%n Dateien verschlüsselt (%1 in %2 s)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Decrypted %n file(s) (%1 in %2 s)</source>
        <translation>
            <numerusform>%n Datei entschlüsselt (%1 in %2 s)</numerusform>
            <numerusform>%n Dateien entschlüsselt (%1 in %2 s)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Encrypted %n file(s) into %3 (%1 in %2 s)</source>
        <translation>
            <numerusform>%n Datei nach %3 verschlüsselt (%1 in %2 s)</numerusform>
            <numerusform>%n Dateien nach %3 verschlüsselt (%1 in %2 s)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Decrypted %n file(s) into %3 (%1 in %2 s)</source>
        <translation>
            <numerusform>%n Datei nach %3 entschlüsselt (%1 in %2 s)</numerusform>
            <numerusform>%n Dateien nach %3 entschlüsselt (%1 in %2 s)</numerusform>
        </translation>
    </message>
    <message>
        <source>The list holds no encrypted file (a name ending in .enc) to decrypt.</source>
        <translation>Die Liste enthält keine verschlüsselte Datei (einen Namen auf .enc) zum Entschlüsseln.</translation>
    </message>
    <message>
        <source>Encrypt all files</source>
        <translation>Alle Dateien verschlüsseln</translation>
    </message>
    <message>
        <source>Decrypt all files</source>
        <translation>Alle Dateien entschlüsseln</translation>
    </message>
    <message>
        <source>The list holds the files of a folder. Write the encrypted files into a folder you choose, in the same layout of subfolders, or beside each file?</source>
        <translation>Die Liste enthält die Dateien eines Ordners. Sollen die verschlüsselten Dateien in einen Ordner Ihrer Wahl geschrieben werden, mit denselben Unterordnern, oder neben jede Datei?</translation>
    </message>
    <message>
        <source>The list holds the files of a folder. Write the decrypted files into a folder you choose, in the same layout of subfolders, or beside each file?</source>
        <translation>Die Liste enthält die Dateien eines Ordners. Sollen die entschlüsselten Dateien in einen Ordner Ihrer Wahl geschrieben werden, mit denselben Unterordnern, oder neben jede Datei?</translation>
    </message>
    <message>
        <source>Into a folder…</source>
        <translation>In einen Ordner…</translation>
    </message>
    <message>
        <source>Beside each file</source>
        <translation>Neben jede Datei</translation>
    </message>
    <message>
        <source>Folder for the encrypted files</source>
        <translation>Ordner für die verschlüsselten Dateien</translation>
    </message>
    <message>
        <source>Folder for the decrypted files</source>
        <translation>Ordner für die entschlüsselten Dateien</translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %n decrypted file(s); %1 was left as it was.</source>
        <translation>
            <numerusform>Nach %n entschlüsselten Datei angehalten; %1 blieb unverändert.</numerusform>
            <numerusform>Nach %n entschlüsselten Dateien angehalten; %1 blieb unverändert.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 would replace a file this batch wrote: nothing more was written.</source>
        <translation>%1 würde eine Datei ersetzen, die dieser Stapel geschrieben hat: Es wurde nichts weiter geschrieben.</translation>
    </message>
</context>
<context>
    <name>Task</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>TaskStrip</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source> — file %1 of %2</source>
        <translation> — Datei %1 von %2</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>%1 is done.</source>
        <translation>%1 ist fertig.</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>ViewFilesWindow</name>
    <message>
        <source>View Files</source>
        <translation>Dateien ansehen</translation>
    </message>
    <message>
        <source>Viewed file</source>
        <translation>Angezeigte Datei</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Add the shown file to the Encrypt tab&apos;s list</source>
        <translation>Die angezeigte Datei der Liste der Registerkarte „Verschlüsseln“ hinzufügen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Not available yet</source>
        <translation>Noch nicht verfügbar</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Fotos</translation>
    </message>
    <message>
        <source>Double click: original size or fitted</source>
        <translation>Doppelklick: Originalgröße oder angepasst</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Multimedia</source>
        <translation>Multimedia</translation>
    </message>
    <message>
        <source>Double click or Space: play or stop</source>
        <translation>Doppelklick oder Leertaste: abspielen oder anhalten</translation>
    </message>
    <message>
        <source>This text cannot be shown: %1</source>
        <translation>Dieser Text kann nicht angezeigt werden: %1</translation>
    </message>
</context>
<context>
    <name>cloud::CloudBrowser</name>
    <message>
        <source>Connecting to %1...</source>
        <translation>Verbindung mit %1 wird hergestellt...</translation>
    </message>
    <message>
        <source>Sign in to %1 in your web browser; it is not connected until then.</source>
        <translation>Melden Sie sich im Webbrowser bei %1 an; bis dahin ist es nicht verbunden.</translation>
    </message>
    <message>
        <source>%1 cannot be reached (%2). Check the network connection and try again.</source>
        <translation>%1 ist nicht erreichbar (%2). Prüfen Sie die Netzwerkverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 could be read by other users; it is now readable by you only.</source>
        <translation>%1 war für andere Benutzer lesbar; jetzt kann nur noch Ihr Konto die Datei lesen.</translation>
    </message>
    <message>
        <source>%1 can be read by other users and could not be narrowed; protect it.</source>
        <translation>%1 ist für andere Benutzer lesbar und konnte nicht eingeschränkt werden; schützen Sie die Datei.</translation>
    </message>
    <message>
        <source>Choose a cloud storage service first.</source>
        <translation>Wählen Sie zuerst einen Cloudspeicherdienst.</translation>
    </message>
    <message>
        <source>Please provide a valid application ID for the Storage component</source>
        <translation>Bitte geben Sie eine gültige Anwendungs-ID für die Speicherkomponente an</translation>
    </message>
    <message>
        <source>The sign-in was cancelled; %1 is not connected.</source>
        <translation>Die Anmeldung wurde abgebrochen; %1 ist nicht verbunden.</translation>
    </message>
    <message>
        <source>The sign-in failed; %1 is not connected. %2</source>
        <translation>Die Anmeldung ist fehlgeschlagen; %1 ist nicht verbunden. %2</translation>
    </message>
    <message>
        <source>The sign-in ended without access; %1 is not connected.</source>
        <translation>Die Anmeldung endete ohne Zugriff; %1 ist nicht verbunden.</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Mit %1 verbunden</translation>
    </message>
    <message>
        <source>The tokens in %1 could not be cleared.</source>
        <translation>Die Tokens in %1 konnten nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Folder %1 added</source>
        <translation>Ordner %1 hinzugefügt</translation>
    </message>
    <message>
        <source>%1 is not a file; it is left out.</source>
        <translation>%1 ist keine Datei; sie wird ausgelassen.</translation>
    </message>
    <message>
        <source>There is no file to upload.</source>
        <translation>Es gibt keine Datei zum Hochladen.</translation>
    </message>
    <message>
        <source>Select the folder to upload into.</source>
        <translation>Wählen Sie den Ordner, in den hochgeladen werden soll.</translation>
    </message>
    <message>
        <source>File %1 uploaded</source>
        <translation>Datei %1 hochgeladen</translation>
    </message>
    <message>
        <source>Upload of %1 cancelled</source>
        <translation>Hochladen von %1 abgebrochen</translation>
    </message>
    <message>
        <source>File %1 downloaded</source>
        <translation>Datei %1 heruntergeladen</translation>
    </message>
    <message>
        <source>Download of %1 cancelled</source>
        <translation>Herunterladen von %1 abgebrochen</translation>
    </message>
    <message>
        <source>%1 deleted</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>Your rclone configuration cannot be read: %1</source>
        <translation>Ihre rclone-Konfiguration kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Your rclone configuration has no remotes; add one with &quot;rclone config&quot;.</source>
        <translation>Ihre rclone-Konfiguration enthält keine Remotes; fügen Sie eines mit &quot;rclone config&quot; hinzu.</translation>
    </message>
    <message>
        <source>Choose a remote of your rclone configuration first.</source>
        <translation>Wählen Sie zuerst ein Remote Ihrer rclone-Konfiguration.</translation>
    </message>
    <message>
        <source>No temporary folder can be made for %1: %2</source>
        <translation>Für %1 kann kein temporärer Ordner angelegt werden: %2</translation>
    </message>
    <message>
        <source>Encrypted copies need the history, which is not open.</source>
        <translation>Verschlüsselte Kopien brauchen den Verlauf, der nicht geöffnet ist.</translation>
    </message>
    <message>
        <source>No key can be made for %1: %2</source>
        <translation>Für %1 kann kein Schlüssel erzeugt werden: %2</translation>
    </message>
    <message>
        <source>the key could not be recorded in the history (%1)</source>
        <translation>der Schlüssel konnte nicht im Verlauf gespeichert werden (%1)</translation>
    </message>
    <message>
        <source>File %1 encrypted and uploaded as %2 with its tag; the key is in the history.</source>
        <translation>Datei %1 verschlüsselt und als %2 mit ihrem Tag hochgeladen; der Schlüssel steht im Verlauf.</translation>
    </message>
    <message>
        <source>The history has no key for %1; only encrypted copies made here can be decrypted.</source>
        <translation>Der Verlauf hat keinen Schlüssel für %1; nur hier erstellte verschlüsselte Kopien können entschlüsselt werden.</translation>
    </message>
    <message>
        <source>The save-files folder %1 does not exist; choose one in the options.</source>
        <translation>Der Ordner für Dateien %1 existiert nicht; wählen Sie einen in den Optionen.</translation>
    </message>
    <message>
        <source>%1 gives no usable file name.</source>
        <translation>%1 ergibt keinen brauchbaren Dateinamen.</translation>
    </message>
    <message>
        <source>its tag %1 cannot be downloaded (%2)</source>
        <translation>ihr Tag %1 kann nicht heruntergeladen werden (%2)</translation>
    </message>
    <message>
        <source>%1 downloaded and decrypted into %2</source>
        <translation>%1 heruntergeladen und nach %2 entschlüsselt</translation>
    </message>
    <message>
        <source>%1 was refused: it or its tag was changed on %2 since it was uploaded. Nothing was kept.</source>
        <translation>%1 wurde abgewiesen: Die Datei oder ihr Tag wurde auf %2 seit dem Hochladen verändert. Nichts wurde behalten.</translation>
    </message>
    <message>
        <source>Encrypted upload of %1 cancelled; nothing of it was kept.</source>
        <translation>Verschlüsseltes Hochladen von %1 abgebrochen; nichts davon wurde behalten.</translation>
    </message>
    <message>
        <source>Encrypted upload of %1 failed; nothing of it was kept: %2</source>
        <translation>Verschlüsseltes Hochladen von %1 fehlgeschlagen; nichts davon wurde behalten: %2</translation>
    </message>
    <message>
        <source>Download and decryption of %1 cancelled; nothing was kept.</source>
        <translation>Herunterladen und Entschlüsseln von %1 abgebrochen; nichts wurde behalten.</translation>
    </message>
    <message>
        <source>Download and decryption of %1 failed; nothing was kept: %2</source>
        <translation>Herunterladen und Entschlüsseln von %1 fehlgeschlagen; nichts wurde behalten: %2</translation>
    </message>
</context>
<context>
    <name>lan::LanEngine</name>
    <message>
        <source>the peer is not connected</source>
        <translation>die Gegenstelle ist nicht verbunden</translation>
    </message>
</context>
<context>
    <name>lan::LanShare</name>
    <message>
        <source>Pairing with %1 failed</source>
        <translation>Kopplung mit %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>You must Connect to another User on the same Network with Computer or Mobile Device.</source>
        <translation>Sie müssen sich mit einem anderen Benutzer im selben Netzwerk verbinden, mit einem Computer oder Mobilgerät.</translation>
    </message>
    <message>
        <source>%1 cannot be reached; press Find to look again</source>
        <translation>%1 ist nicht erreichbar; drücken Sie „Suchen“, um erneut zu suchen</translation>
    </message>
</context>
<context>
    <name>lan::PeerSession</name>
    <message>
        <source>the peer did not complete pairing in time</source>
        <translation>die Gegenstelle hat die Kopplung nicht rechtzeitig abgeschlossen</translation>
    </message>
    <message>
        <source>the peer sent a malformed frame</source>
        <translation>die Gegenstelle hat einen fehlerhaften Rahmen gesendet</translation>
    </message>
    <message>
        <source>the peer greeted twice</source>
        <translation>die Gegenstelle hat zweimal gegrüßt</translation>
    </message>
    <message>
        <source>the remote manager shut down</source>
        <translation>die entfernte Verwaltung wurde beendet</translation>
    </message>
    <message>
        <source>the peer sent a malformed greeting</source>
        <translation>die Gegenstelle hat einen fehlerhaften Gruß gesendet</translation>
    </message>
    <message>
        <source>the peer sent a malformed resource header</source>
        <translation>die Gegenstelle hat einen fehlerhaften Ressourcenkopf gesendet</translation>
    </message>
    <message>
        <source>no such profile</source>
        <translation>kein solches Profil</translation>
    </message>
    <message>
        <source>not enough free space</source>
        <translation>nicht genug freier Platz</translation>
    </message>
    <message>
        <source>cannot store the resource</source>
        <translation>die Ressource kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the peer sent more bytes than it announced</source>
        <translation>die Gegenstelle hat mehr Bytes gesendet als angekündigt</translation>
    </message>
    <message>
        <source>the connection broke</source>
        <translation>die Verbindung ist abgebrochen</translation>
    </message>
    <message>
        <source>the peer acknowledged a resource it was not sent</source>
        <translation>die Gegenstelle hat eine Ressource bestätigt, die ihr nicht gesendet wurde</translation>
    </message>
    <message>
        <source>the peer sent a malformed refusal</source>
        <translation>die Gegenstelle hat eine fehlerhafte Ablehnung gesendet</translation>
    </message>
    <message>
        <source>the peer refused a resource it was not sent</source>
        <translation>die Gegenstelle hat eine Ressource abgelehnt, die ihr nicht gesendet wurde</translation>
    </message>
    <message>
        <source>the peer refused the resource: %1</source>
        <translation>die Gegenstelle hat die Ressource abgelehnt: %1</translation>
    </message>
    <message>
        <source>the connection to the peer is closed</source>
        <translation>die Verbindung zur Gegenstelle ist geschlossen</translation>
    </message>
    <message>
        <source>the stream could not be read to its end</source>
        <translation>der Datenstrom konnte nicht bis zum Ende gelesen werden</translation>
    </message>
    <message>
        <source>the peer fell silent</source>
        <translation>die Gegenstelle antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the connection was closed by the peer</source>
        <translation>die Verbindung wurde von der Gegenstelle geschlossen</translation>
    </message>
    <message>
        <source>the connection was closed</source>
        <translation>die Verbindung wurde geschlossen</translation>
    </message>
    <message>
        <source>%1 runs another version of the sharing protocol (%2, this copy %3)</source>
        <translation>%1 verwendet eine andere Version des Protokolls zum Teilen (%2, diese Kopie %3)</translation>
    </message>
    <message>
        <source>the peer cancelled a resource it was not sending</source>
        <translation>die Gegenstelle hat eine Ressource abgebrochen, die sie nicht sendete</translation>
    </message>
    <message>
        <source>the sender cancelled it</source>
        <translation>der Absender hat sie abgebrochen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>The pairing password does not match on %1</source>
        <translation>Das Kopplungspasswort stimmt auf %1 nicht überein</translation>
    </message>
    <message>
        <source>the peer sent a malformed pairing message</source>
        <translation>die Gegenstelle hat eine fehlerhafte Kopplungsnachricht gesendet</translation>
    </message>
    <message>
        <source>the peer sent a pairing message out of turn</source>
        <translation>die Gegenstelle hat eine Kopplungsnachricht zur falschen Zeit gesendet</translation>
    </message>
    <message>
        <source>the peer sent an unusable pairing key</source>
        <translation>die Gegenstelle hat einen unbrauchbaren Kopplungsschlüssel gesendet</translation>
    </message>
    <message>
        <source>2 or earlier</source>
        <translation>2 oder früher</translation>
    </message>
    <message>
        <source>the peer greeted under another name than it paired with</source>
        <translation>die Gegenstelle hat unter einem anderen Namen gegrüßt, als sie sich gekoppelt hat</translation>
    </message>
    <message>
        <source>%1 closed the connection without pairing: it runs an earlier version of the sharing protocol than this copy (%2), or it turns this address away after failed attempts</source>
        <translation>%1 hat die Verbindung ohne Kopplung geschlossen: Es verwendet eine frühere Version des Protokolls zum Teilen als diese Kopie (%2), oder es weist diese Adresse nach fehlgeschlagenen Versuchen ab</translation>
    </message>
</context>
<context>
    <name>lan::ReceivedFileSaver</name>
    <message>
        <source>the name &quot;%1&quot; cannot be used for a file</source>
        <translation>der Name „%1“ kann nicht für eine Datei verwendet werden</translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>der Ordner %1 existiert nicht</translation>
    </message>
    <message>
        <source>every numbered name for %1 is in use</source>
        <translation>jeder nummerierte Name für %1 ist belegt</translation>
    </message>
    <message>
        <source>Received file</source>
        <translation>Empfangene Datei</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
</context>
<context>
    <name>lan::TetheringAppProfile</name>
    <message>
        <source>the profile is not enabled</source>
        <translation>das Profil ist nicht aktiviert</translation>
    </message>
</context>
<context>
    <name>lan::TetheringManager</name>
    <message>
        <source>sharing is not enabled</source>
        <translation>das Teilen ist nicht aktiviert</translation>
    </message>
    <message>
        <source>the peer is not connected</source>
        <translation>die Gegenstelle ist nicht verbunden</translation>
    </message>
    <message>
        <source>the description is too long</source>
        <translation>die Beschreibung ist zu lang</translation>
    </message>
    <message>
        <source>the stream cannot be read from its start</source>
        <translation>der Datenstrom kann nicht von seinem Anfang gelesen werden</translation>
    </message>
    <message>
        <source>cannot store the resource</source>
        <translation>die Ressource kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>no such profile</source>
        <translation>kein solches Profil</translation>
    </message>
</context>
</TS>
