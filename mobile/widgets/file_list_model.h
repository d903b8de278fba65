#pragma once

#include "mobile/models/keyed_row_model.h"

#include <QQmlEngine>
#include <QString>
#include <QStringList>

struct FileRow {
    QString path;
    QString name;
    bool isFolder = false;
    // The size of a file ("1.2 MB"); empty for a folder.
    QString detail;
    bool chosen = false;
};

// One folder of the window's own file picker: its folders first, then its files, each group by name
// (numbers in names by their value);
// hidden entries are left out, and where only pictures may be picked only picture files are listed.
// It also holds the user's choice, which outlives a change of folder, so several pictures may come
// from several folders; it never holds more than `most` files.
class FileListModel : public KeyedRowModel<FileRow> {
    Q_OBJECT
    QML_ELEMENT
    // The folder shown, an absolute path with "/" separators; empty until one is shown.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    // The folder as the user's system writes it.
    Q_PROPERTY(QString shownFolder READ shownFolder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // False when the folder could not be read; it then lists nothing.
    Q_PROPERTY(bool readable READ readable NOTIFY folderChanged)
    Q_PROPERTY(bool imagesOnly READ imagesOnly WRITE setImagesOnly NOTIFY imagesOnlyChanged)
    // How many files may be chosen at once; 1 picks one file.
    Q_PROPERTY(int most READ most WRITE setMost NOTIFY mostChanged)
    // The chosen files, in the order chosen.
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged)
    // Why the last typed location was refused; empty otherwise.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(QString homeFolder READ homeFolder CONSTANT)
    // The user's picture folder; empty when it does not exist.
    Q_PROPERTY(QString picturesFolder READ picturesFolder CONSTANT)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, DetailRole, ChosenRole };
    Q_ENUM(Role)

    inline static const QString kNotFound = QStringLiteral("找不到该位置");
    inline static const QString kPicturesOnly = QStringLiteral("只能选择图片");

    explicit FileListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    QString folder() const { return _folder; }
    QString shownFolder() const;
    bool canGoUp() const;
    bool readable() const { return _readable; }
    bool imagesOnly() const { return _imagesOnly; }
    void setImagesOnly(bool on);
    int most() const { return _most; }
    void setMost(int most);
    QStringList chosen() const { return _chosen; }
    QString problem() const { return _problem; }
    static QString homeFolder();
    static QString picturesFolder();

    // Where a pick starts: the folder of the previous pick of this run while it exists, else the
    // picture folder for pictures, else the home folder.
    Q_INVOKABLE QString startFolder() const;
    // Shows the folder at `path`; false (showing what it showed) when there is no folder there.
    Q_INVOKABLE bool goTo(const QString &path);
    Q_INVOKABLE bool goUp();
    // Reads the shown folder again.
    Q_INVOKABLE void refresh();
    // A press on a file: with one file to pick it becomes the choice; with several it joins the choice
    // while there is room, or leaves it when it was chosen. Folders are never chosen.
    Q_INVOKABLE void choose(int row);
    // Enter or a double click on a row: a folder is opened (and nothing is answered); a file answers
    // the pick with the choice, that file included while there is room.
    Q_INVOKABLE QStringList activate(int row);
    // The same for a typed location, absolute or within the shown folder ("~" is the home folder).
    // A location that does not exist, or a file that may not be picked, sets `problem`.
    Q_INVOKABLE QStringList activatePath(const QString &typed);

    // Whether `fileName` may be picked under the filter.
    bool allows(const QString &fileName) const;

signals:
    void folderChanged();
    void imagesOnlyChanged();
    void mostChanged();
    void chosenChanged();
    void problemChanged();

protected:
    const QString &keyOf(const FileRow &row) const override { return row.path; }
    QVariant roleData(const FileRow &row, int role) const override;

private:
    QList<FileRow> _read(const QString &folder, bool *readable) const;
    void _show();
    QStringList _answerWith(const QString &file) const;
    void _setProblem(const QString &problem);

    QString _folder;
    bool _readable = true;
    bool _imagesOnly = false;
    int _most = 1;
    QStringList _chosen;
    QString _problem;
    QList<FileRow> _listed;
};
