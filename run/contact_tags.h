// The game's contact tags: exact, case-sensitive strings set on scene objects and compared on
// trigger contact ("final_pos" is found by a tag lookup instead). The whole vocabulary, in one
// place, for the scenes that set them and the components and bots that match them.
#pragma once

namespace tags {

inline constexpr char kBarrell[] = "barrell";    // a barrel obstacle's collider
inline constexpr char kWall[] = "wall";          // a wall obstacle's collider
inline constexpr char kDevil[] = "devil";        // a devil enemy
inline constexpr char kEndGate[] = "endgate";    // the end gate: the finish sequence starts
inline constexpr char kGateAnim[] = "gateAnim";  // a gate with animated parts
inline constexpr char kFinish[] = "finish";      // the finish line
inline constexpr char kRed[] = "red";            // coloured shoe pick-ups
inline constexpr char kYellow[] = "yellow";
inline constexpr char kPink[] = "pink";
inline constexpr char kOpera[] = "opera";  // an operation door with its OperationType record
inline constexpr char kYears[] = "years";  // the phone-evolution variant's time gates
inline constexpr char kMonths[] = "months";
inline constexpr char kWeeks[] = "weeks";
inline constexpr char kDays[] = "days";
inline constexpr char kEnemy[] = "enemy";         // an enemy target
inline constexpr char kCar[] = "car";             // the car target
inline constexpr char kBullet[] = "bullet";       // a bullet
inline constexpr char kPlayer[] = "Player";       // the runner object
inline constexpr char kFinalPos[] = "final_pos";  // the camera's finish viewpoint

}  // namespace tags
