<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>CupsPrinterServices</name>
    <message>
        <source>Печать в PDF</source>
        <translation>Print to PDF</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Принтер</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>Диспетчер печати не отвечает: доступна только печать в PDF.</source>
        <translation>The print spooler does not answer: only printing to PDF is available.</translation>
    </message>
    <message>
        <source>Принтер:</source>
        <translation>Printer:</translation>
    </message>
    <message>
        <source>Бумага:</source>
        <translation>Paper:</translation>
    </message>
    <message>
        <source>Книжная</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Альбомная</source>
        <translation>Landscape</translation>
    </message>
    <message>
        <source>Ориентация:</source>
        <translation>Orientation:</translation>
    </message>
</context>
<context>
    <name>QtDesktop</name>
    <message>
        <source>Сохранить PDF</source>
        <translation>Save PDF</translation>
    </message>
</context>
<context>
    <name>TFMain</name>
    <message>
        <source>Открыть картинку</source>
        <translation>Open Picture</translation>
    </message>
    <message>
        <source>Все поддерживаемые</source>
        <translation>All supported pictures</translation>
    </message>
    <message>
        <source>JPEG Image File</source>
        <translation>JPEG images</translation>
    </message>
    <message>
        <source>Bitmaps</source>
        <translation>Bitmaps</translation>
    </message>
    <message>
        <source>Icons</source>
        <translation>Icons</translation>
    </message>
    <message>
        <source>Enhanced Metafiles</source>
        <translation>Enhanced metafiles</translation>
    </message>
    <message>
        <source>Metafiles</source>
        <translation>Metafiles</translation>
    </message>
    <message>
        <source>Все файлы</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Ошибка при загрузке картинки<byte value="xd"/>или неподдерживаемый формат</source>
        <translation>Error loading the picture<byte value="xd"/>or unsupported format</translation>
    </message>
    <message>
        <source>Размер: %1 x %2 пикс.</source>
        <translation>Size: %1 × %2 px</translation>
    </message>
    <message>
        <source>Соотношение сторон: %1 / %2</source>
        <translation>Aspect ratio: %1 / %2</translation>
    </message>
    <message>
        <source>Порт: %1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>Не удалось начать печать</source>
        <translation>Could not start printing</translation>
    </message>
    <message>
        <source>Не удалось завершить печать</source>
        <translation>Could not finish printing</translation>
    </message>
    <message>
        <source>Передача %p%</source>
        <translation>Sending %p%</translation>
    </message>
    <message>
        <source>Не удалось начать новую страницу</source>
        <translation>Could not start a new page</translation>
    </message>
    <message>
        <source>Не удалось напечатать лист</source>
        <translation>Could not print the sheet</translation>
    </message>
    <message>
        <source>Площадь, листов: ?</source>
        <translation>Sheets: ?</translation>
    </message>
    <message>
        <source>Площадь, листов: %1 x %2</source>
        <translation>Sheets: %1 × %2</translation>
    </message>
    <message>
        <source>Ширина листа</source>
        <translation>Paper width</translation>
    </message>
    <message>
        <source>Высота листа</source>
        <translation>Paper height</translation>
    </message>
    <message>
        <source>Отступ слева</source>
        <translation>Left offset</translation>
    </message>
    <message>
        <source>Отступ сверху</source>
        <translation>Top offset</translation>
    </message>
    <message>
        <source>Отступ справа</source>
        <translation>Right offset</translation>
    </message>
    <message>
        <source>Отступ снизу</source>
        <translation>Bottom offset</translation>
    </message>
    <message>
        <source>Гориз. разреш., точек</source>
        <translation>Horiz. res., dots</translation>
    </message>
    <message>
        <source>Верт. разреш., точек</source>
        <translation>Vert. res., dots</translation>
    </message>
    <message>
        <source>Ширина области печати</source>
        <translation>Printable width</translation>
    </message>
    <message>
        <source>Высота области печати</source>
        <translation>Printable height</translation>
    </message>
    <message>
        <source>Ширина картинки</source>
        <translation>Picture width</translation>
    </message>
    <message>
        <source>Высота картинки</source>
        <translation>Picture height</translation>
    </message>
    <message>
        <source>Гориз. разреш., пикс.</source>
        <translation>Horiz. res., pixels</translation>
    </message>
    <message>
        <source>Верт. разреш., пикс.</source>
        <translation>Vert. res., pixels</translation>
    </message>
    <message>
        <source>Гориз. нахлест</source>
        <translation>Horiz. overlap</translation>
    </message>
    <message>
        <source>Верт. нахлест</source>
        <translation>Vert. overlap</translation>
    </message>
    <message>
        <source>Поле слева</source>
        <translation>Left margin</translation>
    </message>
    <message>
        <source>Поле сверху</source>
        <translation>Top margin</translation>
    </message>
    <message>
        <source>Поле справа</source>
        <translation>Right margin</translation>
    </message>
    <message>
        <source>Поле снизу</source>
        <translation>Bottom margin</translation>
    </message>
    <message>
        <source>Расст. м/у маркерами</source>
        <translation>Marker distance</translation>
    </message>
    <message>
        <source>см</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>дюймы</source>
        <translation>in</translation>
    </message>
    <message>
        <source>точки</source>
        <translation>dots</translation>
    </message>
    <message>
        <source>Свойства</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>1 кв.см</source>
        <translation>1 sq cm</translation>
    </message>
    <message>
        <source>Листы</source>
        <translation>Sheets</translation>
    </message>
    <message>
        <source> Картинка </source>
        <translation> Picture </translation>
    </message>
    <message>
        <source>Выбра&amp;ть...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source> Принтер </source>
        <translation> Printer </translation>
    </message>
    <message>
        <source>Выб&amp;рать...</source>
        <translation>C&amp;hange...</translation>
    </message>
    <message>
        <source> Результат </source>
        <translation> Result </translation>
    </message>
    <message>
        <source>Сохр. пропорции</source>
        <translation>Keep proportions</translation>
    </message>
    <message>
        <source>Просмотр листов по одному</source>
        <translation>Show the sheets one by one</translation>
    </message>
    <message>
        <source>Пе&amp;чатать</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>В&amp;ыход</source>
        <translation>E&amp;xit</translation>
    </message>
</context>
</TS>
