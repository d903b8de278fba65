/*
 * Lists one folder at a time as rows for a picker and keeps the user's choice of files apart from
 * those rows. goTo() reads a folder from disk into _listed; _show() then copies _listed, marks the
 * chosen rows and hands them to the base model, so a change of choice alone needs no disk read.
 * The choice holds absolute, cleaned paths, the same form _read() gives its rows, so a file is
 * still recognised after the user leaves its folder and returns.
 */
#include "file_list_model.h"

#include "mobile/widgets/chat_format.h"
#include "mobile/widgets/file_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {
// The folder the previous pick of this run ended in, so the next one starts there.
QString &lastFolder()
{
    // One value for the whole process, shared by every model; goTo() writes it through the
    // returned reference and startFolder() reads it.
    static QString folder;
    return folder;
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Names as file managers order them: runs of digits by their value ("p2" before "p10"), the rest
// without regard to case. (QCollator's numeric mode needs ICU, which not every Qt build has.)
int compareNames(const QString &a, const QString &b)
{
    // The two indexes move separately because equal numbers can differ in length: for "p02" and
    // "p2", i ends at 3 and j at 2, both names are used up and the result is 0.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView digitsA = QStringView(a).sliced(i, endA - i);
            QStringView digitsB = QStringView(b).sliced(j, endB - j);
            // One digit is always kept, so "000" becomes "0" and not an empty run.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.sliced(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.sliced(1);
            // Without leading zeros the longer run is the larger number, so "p2" comes before
            // "p10" by length 1 against 2. Nothing is converted to an integer, so a long run
            // cannot overflow.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int byValue = digitsA.compare(digitsB); byValue != 0)
                return byValue;
            i = endA;
            j = endB;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with text left sorts later: "a" against "ab"
    // gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}
} // namespace

FileListModel::FileListModel(QObject *parent)
    : KeyedRowModel<FileRow>(parent)
{
}

QHash<int, QByteArray> FileListModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"}, {IsFolderRole, "isFolder"}, {DetailRole, "detail"},
        {ChosenRole, "chosen"}};
}

QVariant FileListModel::roleData(const FileRow &row, int role) const
{
    switch (role) {
    case NameRole:
        return row.name;
    case PathRole:
        return row.path;
    case IsFolderRole:
        return row.isFolder;
    case DetailRole:
        return row.detail;
    case ChosenRole:
        return row.chosen;
    default:
        return {};
    }
}

QString FileListModel::shownFolder() const
{
    return QDir::toNativeSeparators(_folder);
}

bool FileListModel::canGoUp() const
{
    // The empty test is needed because a QDir made from an empty path stands for the current
    // directory.
    return !_folder.isEmpty() && !QDir(_folder).isRoot();
}

void FileListModel::setImagesOnly(bool on)
{
    if (on == _imagesOnly)
        return;
    // Set before the calls below, since allows() and, through it, _read() go by this member.
    _imagesOnly = on;
    // A file chosen under the wider filter may not be picked under this one.
    const qsizetype before = _chosen.size();
    _chosen.removeIf([this](const QString &path) { return !allows(path); });
    // The filter is applied while reading, so the folder has to be read again; before the first
    // goTo() there is none to read.
    if (!_folder.isEmpty())
        _listed = _read(_folder, &_readable);
    _show();
    emit imagesOnlyChanged();
    if (_chosen.size() != before)
        emit chosenChanged();
}

void FileListModel::setMost(int most)
{
    most = std::max(1, most);
    if (most == _most)
        return;
    _most = most;
    emit mostChanged();
    if (_chosen.size() > _most) {
        _chosen = _chosen.mid(0, _most);
        _show();
        emit chosenChanged();
    }
}

QString FileListModel::homeFolder()
{
    return QDir::cleanPath(QDir::homePath());
}

QString FileListModel::picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? QDir::cleanPath(pictures) : QString();
}

QString FileListModel::startFolder() const
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    if (_imagesOnly && !picturesFolder().isEmpty())
        return picturesFolder();
    return homeFolder();
}

bool FileListModel::allows(const QString &fileName) const
{
    return !_imagesOnly || FilePicker::kPictureSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

QList<FileRow> FileListModel::_read(const QString &folder, bool *readable) const
{
    const QDir dir(folder);
    *readable = dir.isReadable();
    QList<FileRow> rows;
    if (!*readable)
        return rows;
    // Without QDir::Hidden (dot files, and files marked hidden on Windows) and QDir::System (broken
    // links, sockets, devices).
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const bool isFolder = entry.isDir();
        if (!isFolder && !allows(entry.fileName()))
            continue;
        rows.append({.path = QDir::cleanPath(entry.absoluteFilePath()),
            .name = entry.fileName(),
            .isFolder = isFolder,
            .detail = isFolder ? QString() : chatformat::fileSize(entry.size())});
    }
    std::sort(rows.begin(), rows.end(), [](const FileRow &a, const FileRow &b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        const int byName = compareNames(a.name, b.name);
        // Names such as "p02" and "p2" compare as equal, and std::sort does not keep the order of
        // equal elements, so the exact text settles their order.
        return byName != 0 ? byName < 0 : a.name < b.name;
    });
    return rows;
}

void FileListModel::_show()
{
    QList<FileRow> rows = _listed;
    for (FileRow &row : rows)
        row.chosen = !row.isFolder && _chosen.contains(row.path);
    setRows(rows);
}

bool FileListModel::goTo(const QString &path)
{
    if (path.isEmpty())
        return false;
    // refresh() passes _folder itself, which is overwritten below, so the rest works from this
    // separate string.
    const QString folder = absoluteClean(path);
    if (!QFileInfo(folder).isDir())
        return false;
    // A folder that exists but cannot be read is still shown: it has no rows, readable() turns
    // false and the result is true.
    bool readable = true;
    QList<FileRow> listed = _read(folder, &readable);
    _folder = folder;
    _readable = readable;
    _listed = std::move(listed);
    lastFolder() = folder;
    _show();
    _setProblem(QString());
    emit folderChanged();
    return true;
}

bool FileListModel::goUp()
{
    if (!canGoUp())
        return false;
    return goTo(QFileInfo(_folder).absolutePath());
}

void FileListModel::refresh()
{
    // When the shown folder has gone, lastFolder() may name that same folder; startFolder() checks
    // that it exists and otherwise moves on to the pictures or home folder.
    if (!_folder.isEmpty() && !goTo(_folder))
        goTo(startFolder());
}

void FileListModel::choose(int row)
{
    const FileRow *file = rowAt(row);
    if (!file || file->isFolder)
        return;
    if (_most == 1) {
        if (_chosen == QStringList{file->path})
            return;
        _chosen = {file->path};
    } else if (_chosen.contains(file->path)) {
        _chosen.removeOne(file->path);
    } else if (_chosen.size() < _most) {
        _chosen.append(file->path);
    } else {
        return;
    }
    _show();
    emit chosenChanged();
}

QStringList FileListModel::_answerWith(const QString &file) const
{
    if (_most == 1)
        return {file};
    // Works on a copy, so answering leaves _chosen as it was. With most at 3 and a, b and c
    // chosen, activating d answers a, b and c.
    QStringList answer = _chosen;
    if (!answer.contains(file) && answer.size() < _most)
        answer.append(file);
    return answer;
}

QStringList FileListModel::activate(int row)
{
    const FileRow *entry = rowAt(row);
    if (!entry)
        return {};
    if (entry->isFolder) {
        goTo(entry->path);
        return {};
    }
    return _answerWith(entry->path);
}

QStringList FileListModel::activatePath(const QString &typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    // "~/x" becomes the home folder plus "/x"; a name like "~x" is left as an ordinary relative
    // name.
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        path = homeFolder() + path.mid(1);
    const QFileInfo info(QDir(_folder.isEmpty() ? homeFolder() : _folder), path);
    if (info.isDir()) {
        goTo(info.absoluteFilePath());
        return {};
    }
    if (!info.isFile()) {
        _setProblem(kNotFound);
        return {};
    }
    if (!allows(info.fileName())) {
        _setProblem(kPicturesOnly);
        return {};
    }
    _setProblem(QString());
    return _answerWith(QDir::cleanPath(info.absoluteFilePath()));
}

void FileListModel::_setProblem(const QString &problem)
{
    if (problem == _problem)
        return;
    _problem = problem;
    emit problemChanged();
}
