#pragma once
// The message memo window (Form7) as it is drawn, in twips: the pad's size, where each control
// and printed mark stands, and where the buttons go in each mode. Controls are placed relative to
// the window, an option (and Label5) relative to its frame. Every button of the pad has one size.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace kz::geometry::pad {

// The pad.
inline constexpr double kWidth = 4215;
inline constexpr double kHeight = 5070;

// Every button of the pad.
inline constexpr QSizeF kButtonSize{735, 270};

// A button of the pad with its top-left corner at a point.
constexpr QRectF buttonAt(QPointF topLeft)
{
    return {topLeft, kButtonSize};
}

// The labels: the recipient and "殿", the date and the time, "取次者：" and the taker; the
// captions "（会社名・所属・氏名）", "様", "との事です", "（下記伝言有りました）"; "メモ" in Frame1.
inline constexpr QRectF Label1{360, 120, 855, 255};
inline constexpr QRectF Label2{1320, 120, 255, 255};
inline constexpr QRectF Label3{2520, 120, 855, 255};
inline constexpr QRectF Label4{3360, 120, 735, 255};
inline constexpr QRectF Label8{2160, 480, 855, 255};
inline constexpr QRectF Label9{3120, 480, 975, 255};
inline constexpr QRectF Label5{2760, 120, 615, 255};
inline constexpr QRectF Label6{240, 1320, 2415, 255};
inline constexpr QRectF Label7{3240, 1680, 375, 255};
inline constexpr QRectF Label10{3000, 2520, 1095, 255};
inline constexpr QRectF Label11{360, 2880, 2535, 255};

// The caller box and the message box.
inline constexpr QRectF Text1{360, 1560, 2775, 350};
inline constexpr QRectF Text2{360, 3240, 3495, 1215};

// The option groups: Frame1 the kind (Option1..3), Frame2 the contact (Option4..5), Frame3 the
// request (Option6..8).
inline constexpr QRectF Frame1{120, 720, 3735, 375};
inline constexpr QRectF Frame2{240, 2040, 1095, 735};
inline constexpr QRectF Frame3{1440, 2040, 1455, 735};

// Option n at [n], relative to its frame; [0] is unused so each index is the option's number.
inline constexpr QRectF Option[9] = {
    {},
    {0, 120, 735, 255},  {840, 120, 735, 255}, {1680, 120, 735, 255},
    {0, 0, 1095, 255},   {0, 480, 975, 255},
    {0, 0, 1335, 255},   {0, 240, 1575, 255},  {0, 480, 1575, 255},
};

// The list button (ﾘｽﾄ) beside Frame3, shown in compose mode.
inline constexpr QRectF Command3 = buttonAt({3240, 2040});

// The buttons at the pad's foot as drawn: 削除, ｷｬﾝｾﾙ, 送信. Each mode then moves those it shows.
inline constexpr QRectF Command4 = buttonAt({960, 4680});
inline constexpr QRectF Command1 = buttonAt({2040, 4680});
inline constexpr QRectF Command2 = buttonAt({3120, 4680});

// Compose mode: ｷｬﾝｾﾙ and 送信 in the pad's lower right corner.
inline constexpr QRectF composeCancel = buttonAt({kWidth - 1800, kHeight - 400});
inline constexpr QRectF composeSend = buttonAt({kWidth - 1000, kHeight - 400});

// View mode (a memo being read): ｷｬﾝｾﾙ and 削除, a little higher and further right.
inline constexpr QRectF viewCancel = buttonAt({2380, 4650});
inline constexpr QRectF viewDelete = buttonAt({3200, 4650});

// The printed marks: the yellow border round the pad (15 twips short of its foot), the three
// rules (horizontal, from x1 to x2 at y) and the box round the message.
inline constexpr QRectF Border{0, 0, kWidth, 5055};
struct Rule {
    double x1, x2, y;
};
inline constexpr Rule Line1{120, 1680, 480};
inline constexpr Rule Line3{480, 3480, 1200};
inline constexpr Rule Line2{240, 3600, 1920};
inline constexpr QRectF Shape1{240, 3120, 3735, 1455};

} // namespace kz::geometry::pad
