#pragma once

#include <QMediaPlayer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

struct FileKindFlags;
class MediaControls;
class PhotoView;
class QAudioOutput;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextDocument;
class QVideoWidget;

// The View Files window: shows one picture, text or media file on its tab,
// and passes the shown file on to the Encrypt tab's list with "Select". Each
// tab remembers the path of the file it shows. Pictures and texts are read
// off the window's thread; a newer file for a tab supersedes one still
// loading.
class ViewFilesWindow : public QWidget {
    Q_OBJECT
public:
    enum class Tab { Photos, Text, Multimedia };

    // "Select" hands the shown path to this: the Encrypt tab's list.
    using SelectFile = std::function<void(const QString&)>;

    explicit ViewFilesWindow(QWidget* parent = nullptr);
    ~ViewFilesWindow() override;

    void setSelectFile(SelectFile selectFile) { m_selectFile = std::move(selectFile); }

    // Shows a file on the tab its kinds call for: pictures on Photos; texts,
    // documents and web pages on Text; media on Multimedia, playing. Files of
    // no viewable kind are not shown; returns whether the file was taken.
    bool viewFile(const QString& path, const FileKindFlags& kinds);
    void showPicture(const QString& path);
    void showText(const QString& path);
    void playMedia(const QString& path);

    Tab currentTab() const;
    QString rememberedPath(Tab tab) const;
    QString statusText() const;
    QMediaPlayer* player() const { return m_player; }
    MediaControls* mediaControls() const { return m_mediaControls; }
    PhotoView* photoView() const { return m_photo; }
    QPlainTextEdit* textView() const { return m_text; }
    // Whether a picture or text is still being read.
    bool isLoading() const;

signals:
    void pictureShown(const QString& path);
    void textShown(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Loaded;

    void buildToolbar();
    void buildTabs();
    void remember(Tab tab, const QString& path);
    void showTab(Tab tab);
    void TabControlChange(int index);
    void SelectBtnClick();
    void CloseBtnClick();
    void togglePlayback();

    SelectFile m_selectFile;
    QPushButton* m_select = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QTabWidget* m_tabs = nullptr;
    PhotoView* m_photo = nullptr;
    QPlainTextEdit* m_text = nullptr;
    std::shared_ptr<QTextDocument> m_textDocument;
    QVideoWidget* m_video = nullptr;
    MediaControls* m_mediaControls = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QLabel* m_statusLine = nullptr;

    // PHOTO_FILE, TEXT_FILE, MEDIA_FILE.
    std::array<QString, 3> m_paths;
    // The latest request per loading tab; an older result that arrives later
    // is dropped.
    quint64 m_pictureRequest = 0;
    quint64 m_textRequest = 0;
    int m_pending = 0;
};
