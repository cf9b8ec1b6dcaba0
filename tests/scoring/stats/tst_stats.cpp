// Arithmetic, marking, ranking and grading of the scoring run, on in-memory
// inputs.
#include <QtTest>

#include <algorithm>
#include <random>

#include "core/answerkey.h"
#include "scoring/score.h"
#include "scoring/stats.h"

using namespace scoring;

namespace {

// A key for one subject code: every question with key text, points and method.
void SetKey(ExamInputs& in, int code, int q, const char* text, int points, int method = kMethodAnd) {
  // Keys is sized to kCodeCount on first use so it can be indexed by subject code. Each call adds
  // its points to TotalPoints, so setting one question twice counts its points twice.
  if (in.Keys.empty()) in.Keys.resize(kCodeCount);
  ScoringKey& k = in.Keys[code];
  k.KeyText[q] = std::string_view(text);
  k.KeyPoints[q] = points;
  k.KeyMethod[q] = method;
  k.TotalPoints += points;
}

// Class and number are zero-padded by "%02d", so 1 becomes "01". The answer field is padded with
// spaces to 300 characters. The image name joins period, class and number, so period 5, class 1,
// number 1 gives "img511.jpg".
CardRecord Card(int period, int cls, int num, std::string answers, std::string yh = "  ", std::string g1 = "  ",
                std::string g2 = "  ") {
  char b[8];
  CardRecord c;
  c.KYOSI = std::to_string(period);
  std::snprintf(b, sizeof b, "%02d", cls);
  c.BAN = b;
  std::snprintf(b, sizeof b, "%02d", num);
  c.BUNHO = b;
  c.YHYUNG = yh;
  c.GWA1 = g1;
  c.GWA2 = g2;
  answers.resize(300, ' ');
  c.MUNHANG = answers;
  c.IMAGE1 = "img" + std::to_string(period) + std::to_string(cls) + std::to_string(num) + ".jpg";
  return c;
}

// One subject of takers with the given raw scores, straight into the marked
// state, then the statistics.
ScoreData OneSubject(const std::vector<int>& raws, int slot = 0) {
  // Slot 0 gives code 101, slot 2 gives 301 and slot 3 gives 401: the codes the slot-specific
  // grading expects.
  const int code = 100 * (slot + 1) + 1;
  ScoreData d;
  d.Grade = 1;
  for (int raw : raws) {
    StudentResult& s = d.Students.emplace_back();
    s.ClassNo = 1;
    // StudentCount() is read after the new entry is added.
    s.StudentNo = d.StudentCount();
    s.SlotCode[slot] = code;
    s.Absent[slot] = 0;
    s.Scored[slot] = 1;
    s.Raw[slot] = raw;
    // ScoreInputs would build Takers and SumRaw; here they are set by hand before
    // ComputeStatistics derives mean, deviation, ranks, shares and grades from them.
    ++d.Stats[code].Takers;
    d.Stats[code].SumRaw += raw;
  }
  ComputeStatistics(d);
  return d;
}

}  // namespace

class TestScoringStats : public QObject {
  Q_OBJECT
 private slots:
  // Rounds half up: 5/2 = 2.5 gives 3 and 200/3 = 66.67 gives 67. A zero divisor yields 0 rather
  // than faulting.
  void roundDiv_data() {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << qint64(600) << qint64(10) << 60;
    QTest::newRow("half up") << qint64(5) << qint64(2) << 3;
    QTest::newRow("below half") << qint64(200) << qint64(3) << 67;
    QTest::newRow("negative numerator truncates") << qint64(-300) << qint64(3) << -99;
    QTest::newRow("zero divisor") << qint64(5) << qint64(0) << 0;
  }
  void roundDiv() {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(int, expected);
    QCOMPARE(RoundDiv(a, b), expected);
  }

  // 100/3 = 33.3 gives 33, and 1/2 = 0.5 rounds up to 1. The tie-share row is 1.5 positions times
  // 10000 over 3 takers, giving 50.00 %. A zero count yields 0.
  void roundDivReal_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("mean of 100,0,0") << 100.0 << 3 << 33;
    QTest::newRow("mean of 200,100") << 300.0 << 2 << 150;
    QTest::newRow("tie share") << 15000.0 << 3 << 5000;
    QTest::newRow("half up") << 1.0 << 2 << 1;
    QTest::newRow("zero count") << 5.0 << 0 << 0;
  }
  void roundDivReal() {
    QFETCH(double, x);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(RoundDivReal(x, n), expected);
  }

  // Leading blanks are skipped and reading stops at the first non-digit, so "1 5" gives 1 and
  // "12abc" gives 12. A leading minus is kept. A double mark '*', empty text or a value past the
  // int range all read 0.
  void readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("two blanks and 7") << "  7" << 7;
    QTest::newRow("1 blank 5") << "1 5" << 1;
    QTest::newRow("double mark") << "*12" << 0;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("12abc") << "12abc" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("too big") << "99999999999" << 0;
  }
  void readNumber() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ReadNumber(text.toStdString()), expected);
  }

  // Verdict 1 means right, 2 wrong and 0 not scored. Method 0 ("and") needs the answer to equal
  // the key. Method 2 ("all") takes any answer, even an empty one. Method 1 ("or") takes a
  // non-empty answer whose marked digits all appear in the key, and other method values such as 7
  // act like 1. An empty or non-numeric key leaves the question unscored.
  void markQuestion_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("verdict");
    QTest::newRow("and: equal") << 0 << 0 << "3" << 0 << "3" << 1;
    QTest::newRow("and: extra mark") << 0 << 0 << "3" << 0 << "13" << 2;
    QTest::newRow("and: empty answer") << 0 << 0 << "3" << 0 << "" << 2;
    QTest::newRow("all: empty answer") << 0 << 0 << "3" << 2 << "" << 1;
    QTest::newRow("all: any answer") << 0 << 0 << "3" << 2 << "5" << 1;
    QTest::newRow("or: subset") << 0 << 0 << "24" << 1 << "2" << 1;
    QTest::newRow("or: whole key") << 0 << 0 << "24" << 1 << "24" << 1;
    QTest::newRow("or: 8 is not in 24") << 0 << 0 << "24" << 1 << "8" << 2;
    QTest::newRow("or: outside choice") << 0 << 0 << "24" << 1 << "23" << 2;
    QTest::newRow("or: empty answer") << 0 << 0 << "24" << 1 << "" << 2;
    QTest::newRow("other method as or") << 0 << 0 << "24" << 7 << "4" << 1;
    QTest::newRow("empty key unscored") << 0 << 0 << "" << 2 << "3" << 0;
    QTest::newRow("non-numeric key unscored") << 0 << 0 << "x" << 0 << "3" << 0;
    QTest::newRow("double mark reads 0") << 0 << 0 << "3" << 0 << "*" << 2;
    // Questions 15 to 29 of slot 1 are compared as numbers whatever the method. "  7" reads 7 and
    // matches key 7, while "1 5" reads 1 and misses key 15. Question 14 of slot 1 and question 15
    // of slot 0 still follow their method.
    QTest::newRow("math short 123") << 1 << 15 << "123" << 0 << "123" << 1;
    QTest::newRow("math short 12") << 1 << 15 << "123" << 0 << "12" << 2;
    QTest::newRow("math short blank padded") << 1 << 16 << "7" << 0 << "  7" << 1;
    QTest::newRow("math short empty key") << 1 << 28 << "" << 2 << "5" << 0;
    QTest::newRow("math short question 30") << 1 << 29 << "15" << 1 << "1 5" << 2;
    QTest::newRow("math choice question uses method") << 1 << 14 << "24" << 1 << "4" << 1;
    QTest::newRow("short rule only in math slot") << 0 << 15 << "123" << 1 << "12" << 1;
  }
  void markQuestion() {
    QFETCH(int, slot);
    QFETCH(int, question);
    QFETCH(QString, key);
    QFETCH(int, method);
    QFETCH(QString, answer);
    QFETCH(int, verdict);
    QCOMPARE(int(MarkQuestion(slot, question, key.toStdString(), method, answer.toStdString())), verdict);
  }

  // Cut lines are decimals read into hundredths. Index 0 holds 10100, above a perfect 100.00, and
  // index k holds the floor of grade k.
  void gradeCuts() {
    const std::string file =
        "과목코드,과목명,1등급,2등급,3등급,4등급,5등급,6등급,7등급,8등급,9등급\r\n"
        "101,국어,88,80,71,60,49,38,27,18,10\r\n"
        "201,수학,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
        "301,영어,0,0,0,0,0,0,0,0,0\r\n"
        "401,한국사,85.5,70\r\n"
        "\r\n"
        "1000,x,1,1,1,1,1,1,1,1,1\r\n";
    auto t = ParseGradeCuts(file);
    QCOMPARE(t[101], (std::array<int, 10>{10100, 8800, 8000, 7100, 6000, 4900, 3800, 2700, 1800, 1000}));
    // A row of all-zero cuts means the subject has no cut table, whether its cells were empty or
    // 0.
    QCOMPARE(t[201], (std::array<int, 10>{}));  // all empty: no cut line
    QCOMPARE(t[301], (std::array<int, 10>{}));  // all 0: no cut line
    // A short row fills only the grades it lists and leaves the rest 0.
    QCOMPARE(t[401], (std::array<int, 10>{10100, 8500, 7000, 0, 0, 0, 0, 0, 0, 0}));
  }

  // The rows fit a band rule: grade k when cuts[k] <= raw < cuts[k-1], with the last matching
  // grade winning. With cut 3 set to 0, raw 55.00 falls in band 3 (0 to 80.00) and band 5 (49.00
  // to 60.00), so 5 is kept. Raw 79.99 is only in band 3, and 9.99 normally matches no band and
  // gives 0.
  void cutGrade_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("blankThird");
    QTest::addColumn<int>("grade");
    QTest::newRow("88.00") << 8800 << false << 1;
    QTest::newRow("87.99") << 8799 << false << 2;
    QTest::newRow("100.00") << 10000 << false << 1;
    QTest::newRow("9.99 below grade 9") << 999 << false << 0;
    QTest::newRow("blank 3rd: 79.99") << 7999 << true << 3;
    QTest::newRow("blank 3rd: later grade wins") << 5500 << true << 5;
    QTest::newRow("blank 3rd: 0") << 0 << true << 3;
  }
  void cutGrade() {
    QFETCH(int, raw);
    QFETCH(bool, blankThird);
    QFETCH(int, grade);
    std::array<int, 10> cuts{10100, 8800, 8000, 7100, 6000, 4900, 3800, 2700, 1800, 1000};
    if (blankThird) cuts[3] = 0;
    QCOMPARE(CutGradeOf(cuts, raw), grade);
    // With an all-zero table every raw score grades 0.
    QCOMPARE(CutGradeOf(std::array<int, 10>{}, raw), 0);
  }

  // Ten-point bands: 90.00 and up is grade 1, and each ten points lower is one grade more.
  // Everything from 0 to 19.99 is grade 9, and a negative raw score is ungraded.
  void absoluteGrade_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("grade");
    QTest::newRow("100.00") << 10000 << 1;
    QTest::newRow("90.00") << 9000 << 1;
    QTest::newRow("89.99") << 8999 << 2;
    QTest::newRow("50.00") << 5000 << 5;
    QTest::newRow("49.99") << 4999 << 6;
    QTest::newRow("19.99") << 1999 << 9;
    QTest::newRow("0") << 0 << 9;
    QTest::newRow("negative") << -100 << 0;
  }
  void absoluteGrade() {
    QFETCH(int, raw);
    QFETCH(int, grade);
    QCOMPARE(AbsoluteGrade(raw), grade);
  }

  // Mean 60.00 and deviation 10.00 make raw 80.00 two deviations up. Codes 101 and 401 expect 100
  // + 20 × 2 = 140.00, and codes 415 and 501 expect 50 + 10 × 2 = 70.00. A negative raw score
  // gives 0.
  void standardScore_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("korean") << 8000 << 101 << 14000;
    QTest::newRow("inquiry") << 8000 << 415 << 7000;
    QTest::newRow("grade 1/2 inquiry 501") << 8000 << 501 << 7000;
    QTest::newRow("history below 410") << 8000 << 401 << 14000;
    QTest::newRow("negative raw") << -100 << 101 << 0;
    QTest::newRow("at mean") << 6000 << 101 << 10000;
  }
  void standardScore() {
    QFETCH(int, raw);
    QFETCH(int, code);
    QFETCH(int, expected);
    QCOMPARE(StandardScore(raw, 6000, 1000, code), expected);
  }

  // Share fits (rank + (ties − 1)/2) / takers in hundredths of a percent. Tied first of 3 averages
  // positions 1 and 2 to 1.5, and 1.5/3 = 50.00 % gives grade 5. First of 200 gives 0.50 %.
  // Exactly 4.00 % still makes grade 1, while 5.00 % is grade 2. Rank 0 is unranked and gives
  // share and grade 0.
  void shareAndGrade_data() {
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("ties");
    QTest::addColumn<int>("takers");
    QTest::addColumn<int>("share");
    QTest::addColumn<int>("grade");
    QTest::newRow("tied first of 3") << 1 << 2 << 3 << 5000 << 5;
    QTest::newRow("third of 3") << 3 << 1 << 3 << 10000 << 9;
    QTest::newRow("single taker") << 1 << 1 << 1 << 10000 << 9;
    QTest::newRow("alone first of 200") << 1 << 1 << 200 << 50 << 1;
    QTest::newRow("unranked") << 0 << 0 << 5 << 0 << 0;
    QTest::newRow("4 % closes grade 1") << 4 << 1 << 100 << 400 << 1;
    QTest::newRow("just past 4 %") << 5 << 1 << 100 << 500 << 2;
  }
  void shareAndGrade() {
    QFETCH(int, rank);
    QFETCH(int, ties);
    QFETCH(int, takers);
    QFETCH(int, share);
    QFETCH(int, grade);
    QCOMPARE(ShareOf(rank, ties, takers), share);
    QCOMPARE(StanineGrade(share), grade);
  }

  // Raw 90, 90, 80 among three takers.
  void ranksWithTies() {
    ScoreData d = OneSubject({9000, 9000, 8000});
    QCOMPARE(d.StudentCount(), 3);
    // Mean is 26000/3 = 8666.67, rounded to 8667.
    std::array<int, 3> ranks, ties, grades, pct;
    for (int i = 0; i < 3; ++i) {
      ranks[i] = d.Students[i].SubjectRank[0];
      ties[i] = d.Students[i].SubjectTies[0];
      grades[i] = d.Students[i].ScoreGrade[0];
      // Percentile is 100.00 % less the share: the tied pair has share 50.00 % and percentile
      // 50.00, and the last taker has 100.00 % and 0.
      pct[i] = d.Students[i].Percentile[0];
    }
    QCOMPARE(ranks, (std::array<int, 3>{1, 1, 3}));
    QCOMPARE(ties, (std::array<int, 3>{2, 2, 1}));
    QCOMPARE(grades, (std::array<int, 3>{5, 5, 9}));
    QCOMPARE(pct, (std::array<int, 3>{5000, 5000, 0}));
    QCOMPARE(d.Stats[101].Mean, 8667);
    QCOMPARE(d.Stats[101].StdDev, 577);  // sqrt(((333^2)*2 + 667^2) / 2)
    QCOMPARE(d.Students[0].Standard[0], 11154);  // z = 3.33 / 5.77
    // Grade 5 is reached first by raw 90.00, grade 9 by 80.00.
    QCOMPARE(d.DistributionFloor[101][5].Raw, 9000);
    QCOMPARE(d.DistributionFloor[101][9].Raw, 8000);
    // No taker reached grade 1, so its floor stays at the marker.
    QCOMPARE(d.DistributionFloor[101][1].Raw, kNoFloor);
  }

  // One taker has share 100 %, so grade 9 and percentile 0. A zero deviation makes the standard
  // score 0 instead of dividing by zero.
  void singleTaker() {
    ScoreData d = OneSubject({7000});
    const StudentResult& s = d.Students[0];
    QCOMPARE(s.SubjectRank[0], 1);
    QCOMPARE(s.ScoreGrade[0], 9);
    QCOMPARE(s.Percentile[0], 0);
    QCOMPARE(d.Stats[101].StdDev, 0);
    QCOMPARE(s.Standard[0], 0);
  }

  // All three tie at rank 1, and with deviation 0 each standard score is 0.
  void sameScoreForAll() {
    ScoreData d = OneSubject({5000, 5000, 5000});
    for (const StudentResult& s : d.Students) {
      QCOMPARE(s.Standard[0], 0);
      QCOMPARE(s.SubjectRank[0], 1);
    }
  }

  // The single 90.00 among 199 scores of 10.00 has share 1/200 = 0.50 %, so grade 1 and percentile
  // 100.00 − 0.50 = 99.50.
  void twoHundredTakers() {
    std::vector<int> raws(200, 1000);
    raws[0] = 9000;
    ScoreData d = OneSubject(raws);
    QCOMPARE(d.Students[0].ScoreGrade[0], 1);
    QCOMPARE(d.Students[0].Percentile[0], 9950);
  }

  // English and Korean history grade by raw-score bands, not by shares.
  void absoluteBandsBySlot_data() {
    QTest::addColumn<int>("slot");
    QTest::newRow("English") << 2;
    QTest::newRow("Korean history") << 3;
  }
  void absoluteBandsBySlot() {
    QFETCH(int, slot);
    // OneSubject turns slot 2 into code 301 and slot 3 into 401. The expected grades are the
    // AbsoluteGrade bands, even with a stddev and shares present.
    ScoreData d = OneSubject({10000, 8999, 5000, 4999, 1999}, slot);
    std::vector<int> grades;
    for (const StudentResult& s : d.Students) grades.push_back(s.ScoreGrade[slot]);
    QCOMPARE(grades, (std::vector<int>{1, 2, 5, 6, 9}));
  }

  void meansOfHundredths() {
    // 100/3 = 33.3 gives 33, and (200 + 100)/2 = 150.
    ScoreData d = OneSubject({100, 0, 0});
    QCOMPARE(d.Stats[101].Mean, 33);
    d = OneSubject({200, 100});
    QCOMPARE(d.Stats[101].Mean, 150);
  }

  // Grade-3 slot codes from elective and subject-code fields.
  void slotCodes_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("koreanElective");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("yh");
    QTest::addColumn<QString>("g1");
    QTest::addColumn<QString>("g2");
    QTest::addColumn<QList<int>>("codes");   // slots 0..5
    QTest::addColumn<QList<int>>("absent");  // slots 0..5
    // In grade 3, period-5 subjects "03", "04" and "05" land as 415, 416 and 417, in slot 4 for
    // the first subject and slot 5 for the second. A blank subject leaves its slot empty and
    // absent.
    QTest::newRow("g3 inquiry 03 and blank") << 3 << true << 5 << "  " << "03" << "  "
                                             << QList<int>{0, 0, 0, 0, 415, 0} << QList<int>{1, 1, 1, 1, 0, 1};
    QTest::newRow("g3 inquiry blank first") << 3 << true << 5 << "  " << "  " << "05"
                                            << QList<int>{0, 0, 0, 0, 0, 417} << QList<int>{1, 1, 1, 1, 1, 0};
    QTest::newRow("g3 duplicate inquiry") << 3 << true << 5 << "  " << "04" << "04"
                                          << QList<int>{0, 0, 0, 0, 416, 416} << QList<int>{1, 1, 1, 1, 0, 0};
    // Grade 1 puts one 501 in slot 4 whatever the two subject fields hold.
    QTest::newRow("g1 inquiry 501") << 1 << false << 5 << "  " << "03" << "04"
                                    << QList<int>{0, 0, 0, 0, 501, 0} << QList<int>{1, 1, 1, 1, 0, 1};
    // The period-1 elective "02" gives 112 only when KoreanElective is set, otherwise 101. Grade-3
    // math turns "03" into 213 and a blank into 210 with or without the flag, while grade 2 math
    // stays 201.
    QTest::newRow("g3 korean elective") << 3 << true << 1 << "02" << "  " << "  "
                                        << QList<int>{112, 0, 0, 0, 0, 0} << QList<int>{0, 1, 1, 1, 1, 1};
    QTest::newRow("g3 korean without column") << 3 << false << 1 << "02" << "  " << "  "
                                              << QList<int>{101, 0, 0, 0, 0, 0} << QList<int>{0, 1, 1, 1, 1, 1};
    QTest::newRow("g3 math always elective") << 3 << false << 2 << "03" << "  " << "  "
                                             << QList<int>{0, 213, 0, 0, 0, 0} << QList<int>{1, 0, 1, 1, 1, 1};
    QTest::newRow("g3 math blank elective") << 3 << false << 2 << "  " << "  " << "  "
                                            << QList<int>{0, 210, 0, 0, 0, 0} << QList<int>{1, 0, 1, 1, 1, 1};
    QTest::newRow("g2 math") << 2 << true << 2 << "03" << "  " << "  "
                             << QList<int>{0, 201, 0, 0, 0, 0} << QList<int>{1, 0, 1, 1, 1, 1};
  }
  void slotCodes() {
    QFETCH(int, grade);
    QFETCH(bool, koreanElective);
    QFETCH(int, period);
    QFETCH(QString, yh);
    QFETCH(QString, g1);
    QFETCH(QString, g2);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, absent);
    ExamInputs in;
    in.Grade = grade;
    in.KoreanElective = koreanElective;
    in.Cards.push_back(Card(period, 1, 1, "1,2,3,", yh.toStdString(), g1.toStdString(), g2.toStdString()));
    ScoreData d;
    ScoreInputs(in, d);
    QCOMPARE(d.StudentCount(), 1);
    const StudentResult& s = d.Students[0];
    for (int k = 0; k < kSlots; ++k) {
      QCOMPARE(s.SlotCode[k], codes[k]);
      QCOMPARE(s.Absent[k], absent[k]);
      // Scored is 1 exactly for the slots that received a code.
      QCOMPARE(int(s.Scored[k]), codes[k] > 0 ? 1 : 0);
    }
  }

  // Student 1 takes 416 in both slots. The expected ranking leaves slot 4 unranked (rank 0, grade
  // 0, share 0 so percentile 100.00) and ranks slot 5. Both slots are still counted, so two
  // students make three takers.
  void duplicateInquiryRanksLastSlot() {
    ExamInputs in;
    in.Grade = 3;
    in.Cards.push_back(Card(5, 1, 1, "", "  ", "04", "04"));
    in.Cards.push_back(Card(5, 1, 2, "", "  ", "04", "  "));
    ScoreData d;
    ScoreInputs(in, d);
    const StudentResult& s = d.Students[0];
    QCOMPARE(s.SubjectRank[4], 0);
    QCOMPARE(s.ScoreGrade[4], 0);
    QCOMPARE(s.Percentile[4], 10000);
    QCOMPARE(s.SubjectRank[5], 1);
    QCOMPARE(d.Stats[416].Takers, 3);  // both slots count as takers
  }

  void answersOfCards() {
    ExamInputs in;
    in.Grade = 1;
    std::string math;
    // Answer q is q % 5 + 1, so question 30 is "1".
    for (int q = 1; q <= 30; ++q) math += std::to_string(q % 5 + 1) + ",";
    in.Cards.push_back(Card(2, 1, 1, math));
    std::string inquiry;
    // Forty inquiry answers split in two: answers 1 to 20 go to slot 4 and 21 to 40 to slot 5.
    for (int q = 1; q <= 40; ++q) inquiry += std::to_string(q) + ",";
    in.Cards.push_back(Card(5, 1, 1, inquiry));
    // The first answer is cut to ten characters. In the second, the multibyte last character would
    // straddle the cut and is dropped whole, leaving nine.
    in.Cards.push_back(Card(1, 1, 1, "12345678901234,123456789가,"));
    ScoreData d;
    ScoreInputs(in, d);
    const StudentResult& s = d.Students[0];
    QCOMPARE(s.AnswerText[1][29].str(), std::string("1"));
    QCOMPARE(s.AnswerText[1][30].str(), std::string(10, ' '));  // the field's padding
    QCOMPARE(s.AnswerText[1][31].str(), std::string());
    QCOMPARE(s.AnswerText[4][0].str(), std::string("1"));
    QCOMPARE(s.AnswerText[4][19].str(), std::string("20"));
    QCOMPARE(s.AnswerText[5][0].str(), std::string("21"));
    QCOMPARE(s.AnswerText[5][19].str(), std::string("40"));
    QCOMPARE(s.AnswerText[0][0].str(), std::string("1234567890"));
    QCOMPARE(s.AnswerText[0][1].str(), std::string("123456789"));  // no half character
    // The image recorded for slot 4 is the period-5 card's, "img511.jpg".
    QCOMPARE(s.CardImage[4], std::string("img511.jpg"));
  }

  // Both cards are period 1 of the same student, so the second replaces the first. Its answer 2
  // misses key 3, giving raw 0, and the student counts once as a taker.
  void laterCardOfSamePeriodWins() {
    ExamInputs in;
    in.Grade = 1;
    SetKey(in, 101, 0, "3", 500);
    in.Cards.push_back(Card(1, 1, 1, "3,"));
    in.Cards.push_back(Card(1, 1, 1, "2,"));
    ScoreData d;
    ScoreInputs(in, d);
    QCOMPARE(d.StudentCount(), 1);
    QCOMPARE(d.Students[0].Raw[0], 0);
    QCOMPARE(d.Stats[101].Takers, 1);
  }

  // A later inquiry card without a second subject leaves no marked second slot.
  void laterInquiryCardDropsSecondSubject() {
    ExamInputs in;
    in.Grade = 3;
    // The first card names subjects 03 and 05. The later card names only 03, so slot 5 is cleared
    // and 417 has no taker.
    in.Cards.push_back(Card(5, 1, 1, "1,", "  ", "03", "05"));
    in.Cards.push_back(Card(5, 1, 1, "1,", "  ", "03", "  "));
    ScoreData d;
    ScoreInputs(in, d);
    const StudentResult& s = d.Students[0];
    QCOMPARE(s.SlotCode[5], 0);
    QCOMPARE(int(s.Scored[5]), 0);
    QCOMPARE(d.Stats[417].Takers, 0);
    QCOMPARE(d.Stats[415].Takers, 1);
  }

  // A roster entry holds track, class, number and name. The card student 0109 has no roster entry,
  // so it keeps Track 0 and an empty name.
  void rosterPass() {
    ExamInputs in;
    in.Grade = 1;
    in.Cards.push_back(Card(3, 2, 1, "1,"));
    in.Cards.push_back(Card(1, 1, 9, "1,"));  // not in the roster
    in.Roster.push_back({"01", "01", "05", "김 철수            "});
    in.Roster.push_back({"02", "02", "01", "이영희"});
    // This duplicates key 0201. The expected name and Track 2 come from the earlier entry.
    in.Roster.push_back({"01", "02", "01", "다른 이름"});  // same key: the first wins the look-up
    ScoreData d;
    ScoreInputs(in, d);
    // Card students first (period 1 before period 3), then the roster student without a card.
    QCOMPARE(d.StudentCount(), 3);
    QCOMPARE(d.Students[0].Key(), std::string("0109"));
    QCOMPARE(d.Students[0].Track, 0);
    QCOMPARE(d.Students[0].StudentName, std::string());
    QCOMPARE(d.Students[1].Key(), std::string("0201"));
    QCOMPARE(d.Students[1].StudentName, std::string("이영희"));
    QCOMPARE(d.Students[1].Track, 2);
    // Trailing blanks of the roster name are trimmed and the inner blank is kept. A roster student
    // without a card is absent in all six slots and is not among the RankedCount of 2.
    QCOMPARE(d.Students[2].StudentName, std::string("김 철수"));
    QCOMPARE(d.Students[2].NoCard, 1);
    QCOMPARE(d.Students[2].Absent, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    QCOMPARE(d.RankedCount, 2);
    // Class order: 0105, 0109, 0201.
    QCOMPARE(d.ClassOrder, (std::vector<int>{2, 0, 1}));
  }

  void questionStatistics() {
    ExamInputs in;
    in.Grade = 1;
    // Question 1 has points but no key text. Its verdict stays 0 and it adds nothing to raw
    // scores, so SumRaw is two correct students × 250 = 500.
    SetKey(in, 101, 0, "3", 250);
    SetKey(in, 101, 1, "", 300);  // points without key text: never scored
    in.Cards.push_back(Card(1, 1, 1, "3,3,"));
    in.Cards.push_back(Card(1, 1, 2, "3,3,"));
    in.Cards.push_back(Card(1, 1, 3, "4,3,"));
    ScoreData d;
    ScoreInputs(in, d);
    QCOMPARE(d.Questions[101][0].Responses, 3);
    QCOMPARE(d.Questions[101][0].Correct, 2);
    // Two of three responses are right: 2/3 gives 67.
    QCOMPARE(d.Questions[101][0].CorrectRate, 67);
    QCOMPARE(d.Questions[101][1].Responses, 0);
    QCOMPARE(int(d.Students[0].Verdict[0][1]), 0);
    QCOMPARE(d.Students[0].Raw[0], 250);
    QCOMPARE(d.Stats[101].SumRaw, int64_t{500});
  }

  // However many students the cards and the roster bring, none is dropped.
  void moreThanTenThousandStudents() {
    ExamInputs in;
    in.Grade = 1;
    SetKey(in, 101, 0, "1", 500);
    // 10,001 distinct students in period 1 (classes -1 to 99), then a held student's period 2.
    for (int i = 0; i <= 10000; ++i) {
      CardRecord c = Card(1, 0, i % 100, "1,");
      char b[4];
      // "%02d" writes i/100 − 1 as "-1" through "99", which fits the 4-byte buffer. i = 10000
      // becomes class 99, number 00, key "9900".
      std::snprintf(b, sizeof b, "%02d", i / 100 - 1);
      c.BAN = b;
      in.Cards.push_back(c);
    }
    // Class 10, number 0 is student index 1100 (i = 1100). Its period-2 card clears Absent[1].
    in.Cards.push_back(Card(2, 10, 0, "1,"));
    // Class " 1" is not "01", so this becomes a separate roster-only student, number 10002.
    in.Roster.push_back({"01", " 1", "01", "반을 띄어 쓴 학생"});  // matches no card key
    ScoreData d;
    ScoreInputs(in, d);
    QCOMPARE(d.StudentCount(), 10002);
    QCOMPARE(d.Students[10000].Key(), std::string("9900"));
    QCOMPARE(d.Students[10000].Raw[0], 500);
    // All 10001 period-1 cards answer the key, so every taker ties.
    QCOMPARE(d.Students[10000].SubjectTies[0], 10001);
    QCOMPARE(d.Stats[101].Takers, 10001);
    QCOMPARE(d.Students[1100].Key(), std::string("1000"));
    QCOMPARE(d.Students[1100].Absent[1], 0);
    QCOMPARE(d.Students[10001].StudentName, std::string("반을 띄어 쓴 학생"));
    QCOMPARE(d.RankedCount, 10001);
    QCOMPARE(int(d.ClassOrder.size()), 10002);
  }

  void sortsAgreeWithStdSort() {
    // The fixed seed keeps the random keys repeatable. Sizes cover empty input and both sides of
    // ten.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 9, 10, 11, 50, 1000}) {
      std::vector<int> keys(n), entries(n);
      for (int i = 0; i < n; ++i) {
        keys[i] = int(rng() % 7);
        entries[i] = i;
      }
      auto orig = keys;
      SortDescending(keys.data(), entries.data(), n);
      QVERIFY(std::is_sorted(keys.begin(), keys.end(), std::greater<int>()));
      // Entries must move with their keys, so each entry still points at the original position of
      // its key.
      for (int i = 0; i < n; ++i) QCOMPARE(orig[entries[i]], keys[i]);

      std::vector<std::string> texts(n);
      for (int i = 0; i < n; ++i) {
        texts[i] = std::to_string(rng() % 5);
        entries[i] = i;
      }
      auto torig = texts;
      SortByText(texts.data(), entries.data(), n);
      QVERIFY(std::is_sorted(texts.begin(), texts.end()));
      for (int i = 0; i < n; ++i) QCOMPARE(torig[entries[i]], texts[i]);
    }
    // Below ten, equal texts end in reverse order of arrival.
    std::vector<std::string> t{"0101", "0101", "0100"};
    std::vector<int> e{0, 1, 2};
    SortByText(t.data(), e.data(), 3);
    // "0100" sorts first, and the two equal "0101" texts come out as entry 1 then entry 0.
    QCOMPARE(e, (std::vector<int>{2, 1, 0}));
  }
};

QTEST_GUILESS_MAIN(TestScoringStats)
#include "tst_stats.moc"
